// File names between the Windows calls, which take UTF-16, and the converter, which
// carries names as bytes. The bytes are UTF-8, extended to keep a lone surrogate as
// the three bytes of its code (WTF-8), so that every name Windows can hand over goes
// back to it unchanged.
#pragma once

#include <string>
#include <string_view>

namespace pervolt {

std::string BytesFromWide(std::wstring_view text);
std::wstring WideFromBytes(std::string_view bytes);  // a stray byte becomes U+FFFD

}  // namespace pervolt
