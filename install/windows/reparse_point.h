// How the installer keeps from following a link named TALVN.CFG on Windows: every
// open of the name opens what stands there, a link itself rather than what it leads
// to, and what was opened is looked at for being a link.
#pragma once

#include <windows.h>

#include <string_view>

namespace installer {

// The flags of an open of an existing file under the name, and of a new file made
// in place under it.
inline constexpr DWORD kOldFileFlags = FILE_FLAG_OPEN_REPARSE_POINT;
inline constexpr DWORD kNewInPlaceFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// A reparse point that stands for another name: a symbolic link, a junction.
inline bool IsLink(const FILE_ATTRIBUTE_TAG_INFO& info) {
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(info.ReparseTag);
}

// The cause where a link stands under the name and only a new file could take its
// place, but the directory takes none.
inline constexpr std::string_view kLinkCause =
    "a link, which is never followed, where the directory takes no new file to stand in its place";

}  // namespace installer
