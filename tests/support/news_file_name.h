// The news file's names as the tests spell them on their own. The news program asks
// DOS for "TALVORN" and three 0xFF bytes; DOS keeps the first eight bytes, so the
// file it finds is stored as "TALVORN" and one 0xFF byte, which the host spells
// as a DOS layer reads it.
#pragma once

#include <string>

namespace test_support {

// What the news program asks DOS for, byte for byte.
inline const std::string kDosNewsFileName("TALVORN\xFF\xFF\xFF", 10);

// The name the converter gives the news file by default here: the stored name as
// the byte itself.
inline const std::string kNewsFileName("TALVORN\xFF", 8);
// The stored name with 0xFF as its code page 437 character, U+00A0, in UTF-8.
inline const std::string kUtf8NewsFileName("TALVORN\xC2\xA0", 9);
// What earlier versions named it: all ten bytes.
inline const std::string kEarlierNewsFileName = kDosNewsFileName;

// The Windows program's default name for it, "TALVORN" and one U+00A0, and what its
// earlier versions made, "TALVORN" and three, as Wine shows them on the file system
// below: UTF-8.
inline const std::string kWindowsNewsFileName = kUtf8NewsFileName;
inline const std::string kWindowsEarlierNewsFileName("TALVORN\xC2\xA0\xC2\xA0\xC2\xA0", 13);
// The Windows program's name for it in its other form, the stored name byte for
// byte: Wine takes the C.UTF-8 locale the tests set for code page 1252, so it
// shows that 0xFF as U+00FF, in UTF-8.
inline const std::string kWindowsCp1252NewsFileName("TALVORN\xC3\xBF", 9);

}  // namespace test_support
