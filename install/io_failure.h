// How a failed file step or line read ends the installer: the one-line run-time
// error report on standard output and the error code as exit status.
//
// The codes keep the meaning they had for the news program's operators:
//     5  access denied: no permission, a read-only file, a directory in the way
//    33  locked: another program held its lock on the file for longer than the
//        installer waits (Windows' own number for a lock violation)
//   100  read failure: the answers ended before the sixth line
//   101  disk full: no space, quota exceeded, file too large, or a write that
//        took no bytes
//   150  write-protected disk: a read-only file system
//   152  drive not ready: the device or medium is not there
//   162  hardware failure: any other failure
//
// The location "SSSS:PPPP" names the step that failed (SSSS, IoStep below) and the
// line or answer it worked on (PPPP, 1-6), or 0000 where the step is about the
// whole file.
//
// A second line below the report names the file and the cause in plain words, for
// example "TALVN.CFG: permission denied". The report line itself is exactly the
// line above, nothing added to it, since scripts read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace installer {

enum class IoStep : std::uint16_t {
    Open = 0x0001,           // opening "TALVN.CFG" (or checking it can be written)
    Write = 0x0002,          // writing line PPPP
    Flush = 0x0003,          // flushing the new content to stable storage
    Close = 0x0004,          // closing the written file
    Rename = 0x0005,         // putting the new file in place of the old one
    DirectorySync = 0x0006,  // flushing the directory entry of the new file
    CreateTemporary = 0x0007,  // creating the new file beside the old one
    FollowLink = 0x0008,     // following a symbolic link "TALVN.CFG" to its target
    CopyMode = 0x0009,       // giving the new file the old one's owner and mode
    Read = 0x0010,           // reading answer PPPP
};

// The outcome of one step: code 0 when it succeeded, else the report's error code,
// with the system's error number that gave it (0 where no system call failed), or
// the installer's own words where it refused the step itself.
struct IoOutcome {
    int code = 0;
    IoStep step = IoStep::Open;
    std::uint16_t part = 0;
    int error = 0;
    std::string cause{};  // "" unless the installer refused: then why, in plain words
};

inline constexpr int kAccessDenied = 5;
inline constexpr int kLocked = 33;
inline constexpr int kReadFailure = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kHardwareFailure = 162;

// The cause of code 33 on every platform.
inline constexpr std::string_view kLockedCause = "locked by another program; try again once it lets go of the file";

// The report code for a failed system call's error number: errno, or on Windows
// GetLastError().
int ErrorCodeFor(int error);

// A system call's error number in plain words, lower case, for example
// "permission denied".
std::string CauseFor(int error);

// The failed outcome of `step` on `part` for a system call's error number.
IoOutcome FailedWith(int error, IoStep step, std::uint16_t part = 0);

// The outcome of `step` that the installer refuses itself, with report code `code`
// and `cause` for the line below the report.
IoOutcome RefusedWith(int code, IoStep step, std::string cause);

// A name as a cause line shows it: each control byte in it as "?", so that a name
// someone else chose (a link's target, a directory) cannot act on the terminal.
std::string Printable(std::string name);

// "Runtime error CCC at SSSS:PPPP." without its line end.
std::string RuntimeErrorReport(const IoOutcome& outcome);

// The line below the report: what was being read or written and why it failed,
// for example "TALVN.CFG: permission denied" or "standard input: the answers ended
// before the sixth".
std::string FailureCause(const IoOutcome& outcome);

// Returns when the step succeeded; else writes the report and its cause at the
// cursor and ends the program with the code as exit status.
void StopOnIoFailure(const IoOutcome& outcome);

}  // namespace installer
