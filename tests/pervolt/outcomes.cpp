#include "outcomes.h"

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "news_file_name.h"

namespace pervolt_test {

// The trailing blank is part of the message: the plain-output test compares the whole text
// exactly, so trimming it here would fail the usage cases.
const std::string kUsage = "PERVOLT {Filename} ";
const std::string kNotFound = "Ansi File Not Found";
const std::string kDuplicate = "Duplicate File or File Not Found";
const std::string kNewsTaken = "Rename failed: a news file is already there";
const std::string kLinkWouldMislead = "Rename failed: the link would not lead to the file from here";

namespace {

// A name longer than 79 bytes, and the file its first 79 bytes would name: a name
// cut to a path limit would be another file's.
const std::string kLongName = std::string(96, 'L') + ".ANS";

// The usual file to install. Its name is the one most cases pass as their argument, so a setup
// that leaves it out must make its own file or test a missing one.
void AnsiFile(const FileTree& t) { t.File("board/NEWS.ANS", "\x1b[1;36mToday's news\r\n"); }

// "board/sub/art.ans" and the link "board/sub/link.ans" to it through `target`.
std::function<void(const FileTree&)> ArtBehindLink(std::string target) {
    // The target is captured by copy because the returned function runs long after this parameter
    // is gone.
    return [target](const FileTree& t) {
        t.Directory("board/sub");
        t.File("board/sub/art.ans", "\x1b[1;33mArt\r\n");
        // The link stores the target text as given, and a relative target is resolved from the
        // link's own directory. "art.ans" therefore means board/sub/art.ans here, but would mean
        // board/art.ans once the link stood in "board".
        std::filesystem::create_symlink(target, t.Path("board/sub/link.ans"));
    };
}

// "board/NEWS.ANS" beside a news file already there under `news`.
std::function<void(const FileTree&)> NewsFileNamed(std::string news) {
    return [news](const FileTree& t) {
        AnsiFile(t);
        t.File("board/" + news, "\x1b[0mYesterday's news\r\n");
    };
}

std::vector<Outcome> MakeOutcomes(Platform platform) {
    const bool posix = platform == Platform::Posix;
    const std::string news = NewsFileName(platform);
    const std::string separator = posix ? "/" : "\\";
    const auto newsFile = NewsFileNamed(news);
    auto refusal = [](std::string message) { return std::vector<std::string>{std::move(message)}; };

    std::vector<Outcome> o;
    o.push_back({.name = "NoArgument", .setup = AnsiFile, .rows = refusal(kUsage), .tone = true});
    o.push_back({.name = "TwoArguments",
                 .setup =
                     [](const FileTree& t) {
                         AnsiFile(t);
                         t.File("board/OTHER.ANS", "other");
                     },
                 .arguments = {"NEWS.ANS", "OTHER.ANS"},
                 .rows = refusal(kUsage),
                 .tone = true});
    // The shell hands `"MY NEWS.ANS"` over as one argument with a blank: two words.
    // A Windows command line carries the quotes, which are ordinary characters.
    o.push_back({.name = "QuotedNameWithBlank",
                 .setup =
                     [](const FileTree& t) {
                         t.File("board/MY NEWS.ANS", "mine");
                         t.File("board/MY", "first word");
                     },
                 .arguments = {posix ? "MY NEWS.ANS" : "\"MY NEWS.ANS\""},
                 .rows = refusal(kUsage),
                 .tone = true});
    o.push_back({.name = "OneArgumentBetweenBlanksAndTabs",
                 .setup = AnsiFile,
                 .arguments = {" \tNEWS.ANS\t "},
                 .rows = {"Renaming NEWS.ANS"},
                 .renamedFrom = "board/NEWS.ANS"});
    if (posix) {  // a Windows command line has no empty arguments
        o.push_back({.name = "OneArgumentBetweenEmptyOnes",
                     .setup = AnsiFile,
                     .arguments = {"", "NEWS.ANS", "\t"},
                     .rows = {"Renaming NEWS.ANS"},
                     .renamedFrom = "board/NEWS.ANS"});
    }

    o.push_back({.name = "MissingFile",
                 .setup = AnsiFile,
                 .arguments = {"MISSING.ANS"},
                 .rows = refusal(kNotFound),
                 .tone = true});
    o.push_back({.name = "Directory",
                 .setup = [](const FileTree& t) { t.Directory("board/ART"); },
                 .arguments = {"ART"},
                 .rows = refusal(kNotFound),
                 .tone = true});
    // No write bit for anyone: read-only to root as well, who would pass the bits.
    for (bool ordinaryUser : {false, true}) {
        o.push_back({.name = ordinaryUser ? "ReadOnlyFileAsOrdinaryUser" : "ReadOnlyFile",
                     .setup =
                         [](const FileTree& t) {
                             AnsiFile(t);
                             t.Mode("board/NEWS.ANS", 0444);
                         },
                     .arguments = {"NEWS.ANS"},
                     .asOrdinaryUser = ordinaryUser,
                     .rows = refusal(kNotFound),
                     .tone = true});
    }
    if (posix) {
        // The news program would block on a FIFO and read nothing from a device.
        o.push_back({.name = "Fifo",
                     .setup =
                         [](const FileTree& t) {
                             if (::mkfifo(t.Path("board/NEWS.ANS").c_str(), 0666) != 0) {
                                 throw std::runtime_error("mkfifo");
                             }
                         },
                     .arguments = {"NEWS.ANS"},
                     .rows = refusal(kNotFound),
                     .tone = true});
        o.push_back({.name = "Device", .arguments = {"/dev/null"}, .rows = refusal(kNotFound), .tone = true});
    }

    // A news file the news program may be reading, whatever the form it was put
    // there in: under this form's name, the other form's, or the ten bytes earlier
    // versions gave it.
    const std::string other = OtherFormNewsFileName(platform);
    const std::string earlier = posix ? test_support::kEarlierNewsFileName : test_support::kWindowsEarlierNewsFileName;
    for (const auto& named :
         {std::pair{"NewsFilePresent", news}, std::pair{"NewsFilePresentInTheOtherForm", other},
          std::pair{"NewsFilePresentUnderItsEarlierName", earlier}}) {
        o.push_back({.name = named.first,
                     .setup = NewsFileNamed(named.second),
                     .arguments = {"NEWS.ANS"},
                     .rows = refusal(kDuplicate),
                     .tone = true});
    }
    o.push_back({.name = "OtherFormChosen",
                 .setup = AnsiFile,
                 .arguments = {"NEWS.ANS"},
                 .rows = {"Renaming NEWS.ANS"},
                 .renamedFrom = "board/NEWS.ANS",
                 .dosNames = OtherFormSetting(platform),
                 .renamedTo = other});
    o.push_back({.name = "OtherFormChosenWithTheDefaultFormPresent",
                 .setup = newsFile,
                 .arguments = {"NEWS.ANS"},
                 .rows = refusal(kDuplicate),
                 .tone = true,
                 .dosNames = OtherFormSetting(platform)});
    o.push_back({.name = "ArgumentNamesTheNewsFile",
                 .setup = newsFile,
                 .arguments = {news},
                 .rows = refusal(kDuplicate),
                 .tone = true});
    for (bool ordinaryUser : {false, true}) {
        o.push_back({.name = ordinaryUser ? "NewsFileReadOnlyAsOrdinaryUser" : "NewsFileReadOnly",
                     .setup =
                         [newsFile, news](const FileTree& t) {
                             newsFile(t);
                             t.Mode("board/" + news, 0444);
                         },
                     .arguments = {"NEWS.ANS"},
                     .asOrdinaryUser = ordinaryUser,
                     .rows = {"Renaming NEWS.ANS", kNewsTaken},
                     .status = 1,
                     .tone = true});
    }
    if (posix) {
        // Only a regular file is opened, the news file too: anything else of that
        // name is not found, and the rename then fails on the taken name.
        o.push_back({.name = "NewsFileIsFifo",
                     .setup =
                         [news](const FileTree& t) {
                             AnsiFile(t);
                             if (::mkfifo(t.Path("board/" + news).c_str(), 0666) != 0) {
                                 throw std::runtime_error("mkfifo");
                             }
                         },
                     .arguments = {"NEWS.ANS"},
                     .rows = {"Renaming NEWS.ANS", kNewsTaken},
                     .status = 1,
                     .tone = true});
    }
    o.push_back({.name = "NewsFileIsDirectory",
                 .setup =
                     [news](const FileTree& t) {
                         AnsiFile(t);
                         t.Directory("board/" + news);
                     },
                 .arguments = {"NEWS.ANS"},
                 .rows = {"Renaming NEWS.ANS", kNewsTaken},
                 .status = 1,
                 .tone = true});
    o.push_back({.name = "DirectoryNotWritable",
                 .setup =
                     [](const FileTree& t) {
                         AnsiFile(t);
                         t.Mode("board", 0555);
                     },
                 .arguments = {"NEWS.ANS"},
                 .asOrdinaryUser = true,
                 .rows = {"Renaming NEWS.ANS", "Rename failed: no permission to change the directory"},
                 .status = 1,
                 .tone = true});

    o.push_back({.name = "FileInCurrentDirectory",
                 .setup = AnsiFile,
                 .arguments = {"NEWS.ANS"},
                 .rows = {"Renaming NEWS.ANS"},
                 .renamedFrom = "board/NEWS.ANS"});
    const std::string inOther = ".." + separator + "other" + separator + "Today.Ans";
    o.push_back({.name = "FileInOtherDirectory",
                 .setup = [](const FileTree& t) { t.File("other/Today.Ans", "elsewhere"); },
                 .arguments = {inOther},
                 .rows = {"Renaming " + inOther},
                 .renamedFrom = "other/Today.Ans"});
    if (posix) {
        // A symbolic link moves as itself: it must lead to its file from "board" too.
        o.push_back({.name = "LinkThatWouldDangle",
                     .setup = ArtBehindLink("art.ans"),
                     .arguments = {"sub/link.ans"},
                     .rows = {"Renaming sub/link.ans", kLinkWouldMislead},
                     .status = 1,
                     .tone = true});
        o.push_back({.name = "LinkThatWouldLeadToAnotherFile",
                     .setup =
                         [](const FileTree& t) {
                             ArtBehindLink("art.ans")(t);
                             t.File("board/art.ans", "another file");
                         },
                     .arguments = {"sub/link.ans"},
                     .rows = {"Renaming sub/link.ans", kLinkWouldMislead},
                     .status = 1,
                     .tone = true});
        o.push_back({.name = "LinkWithAbsoluteTarget",
                     .setup = [](const FileTree& t) { ArtBehindLink(t.Path("board/sub/art.ans"))(t); },
                     .arguments = {"sub/link.ans"},
                     .rows = {"Renaming sub/link.ans"},
                     .renamedFrom = "board/sub/link.ans"});
        o.push_back({.name = "LinkWithRelativeTargetValidFromHere",
                     .setup =
                         [](const FileTree& t) {
                             AnsiFile(t);
                             std::filesystem::create_symlink("../board/NEWS.ANS", t.Path("other/link.ans"));
                         },
                     .arguments = {"../other/link.ans"},
                     .rows = {"Renaming ../other/link.ans"},
                     .renamedFrom = "other/link.ans"});
        o.push_back({.name = "LinkInCurrentDirectory",
                     .setup =
                         [](const FileTree& t) {
                             ArtBehindLink("art.ans")(t);
                             std::filesystem::create_symlink("sub/art.ans", t.Path("board/link.ans"));
                         },
                     .arguments = {"link.ans"},
                     .rows = {"Renaming link.ans"},
                     .renamedFrom = "board/link.ans"});
    }
    const std::string away = ".." + separator + "away" + separator + "NEWS.ANS";
    o.push_back({.name = "FileOnOtherFileSystem",
                 .arguments = {away},
                 .otherFileSystem = true,
                 .rows = {"Renaming " + away, "Rename failed: the file is on another file system"},
                 .status = 1,
                 .tone = true});

    if (posix) {
        o.push_back({.name = "NameLongerThan79Bytes",
                     .setup =
                         [](const FileTree& t) {
                             t.File("board/" + kLongName, "long");
                             t.File("board/" + kLongName.substr(0, 79), "cut");
                         },
                     .arguments = {kLongName},
                     .rows = Rows("Renaming " + kLongName),
                     .renamedFrom = "board/" + kLongName});
        o.push_back({.name = "NameWithHighBytes",
                     .setup = [](const FileTree& t) { t.File("board/\x80\x94\xE1\xFE.ANS", "high"); },
                     .arguments = {"\x80\x94\xE1\xFE.ANS"},
                     .rows = {"Renaming \u00C7\u00F6\u00DF\u25A0.ANS"},
                     .renamedFrom = "board/\x80\x94\xE1\xFE.ANS"});
    } else {
        // Names are Unicode: shown in code page 437 where it has the character, as
        // '?' where it has not, and passed to the file system unchanged.
        o.push_back({.name = "NameBeyondAscii",
                     .setup = [](const FileTree& t) { t.File("board/\xC3\xA9t\xC3\xA9.ans", "summer"); },
                     .arguments = {"\xC3\xA9t\xC3\xA9.ans"},
                     .rows = {"Renaming \xC3\xA9t\xC3\xA9.ans"},
                     .renamedFrom = "board/\xC3\xA9t\xC3\xA9.ans"});
        o.push_back({.name = "NameBeyondTheCodePage",
                     .setup = [](const FileTree& t) { t.File("board/\xD0\x96.ans", "zhe"); },
                     .arguments = {"\xD0\x96.ans"},
                     .rows = {"Renaming ?.ans"},
                     .renamedFrom = "board/\xD0\x96.ans"});
    }
    return o;
}

}  // namespace

const std::string& NewsFileName(Platform platform) {
    return platform == Platform::Posix ? test_support::kNewsFileName : test_support::kWindowsNewsFileName;
}

const std::string& OtherFormNewsFileName(Platform platform) {
    return platform == Platform::Posix ? test_support::kUtf8NewsFileName : test_support::kWindowsCp1252NewsFileName;
}

const std::string& OtherFormSetting(Platform platform) {
    static const std::string utf8 = "utf-8", bytes = "bytes";
    return platform == Platform::Posix ? utf8 : bytes;
}

// Both tables are built on the first call, whichever is asked for, rather than during static
// initialization. The message strings they copy must be constructed by then. Later calls return
// the same objects, so references into them stay valid.
const std::vector<Outcome>& Outcomes(Platform platform) {
    static const std::vector<Outcome> posix = MakeOutcomes(Platform::Posix);
    static const std::vector<Outcome> windows = MakeOutcomes(Platform::Windows);
    return platform == Platform::Posix ? posix : windows;
}

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Outcome.
void PrintTo(const Outcome& outcome, std::ostream* out) { *out << outcome.name; }

std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    // Steps by 80 bytes, which are columns only while each character is one byte. A text of
    // exactly 160 gives two rows with no empty third, and an empty text gives none.
    for (std::size_t at = 0; at < text.size(); at += 80) rows.push_back(text.substr(at, 80));
    return rows;
}

Listing FilesAfter(const Outcome& outcome, Platform platform, const Listing& before) {
    if (outcome.renamedFrom.empty()) return before;
    const std::string& news = outcome.renamedTo.empty() ? NewsFileName(platform) : outcome.renamedTo;
    return test_support::Renamed(before, outcome.renamedFrom, "board/" + news);
}

}  // namespace pervolt_test
