#include "outcomes.h"

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "news_file_name.h"

namespace pervolt_test {

const std::string kUsage = "PERVOLT {Filename} ";
const std::string kNotFound = "Ansi File Not Found";
const std::string kDuplicate = "Duplicate File or File Not Found";
const std::string kNewsTaken = "Rename failed: a news file is already there";
const std::string kLinkWouldMislead = "Rename failed: the link would not lead to the file from here";

namespace {

// A name longer than the old platform's 79-byte path limit, and the file its first
// 79 bytes would name.
const std::string kLongName = std::string(96, 'L') + ".ANS";

void AnsiFile(const FileTree& t) { t.File("board/NEWS.ANS", "\x1b[1;36mToday's news\r\n"); }

// "board/sub/art.ans" and the link "board/sub/link.ans" to it through `target`.
std::function<void(const FileTree&)> ArtBehindLink(std::string target) {
    return [target](const FileTree& t) {
        t.Directory("board/sub");
        t.File("board/sub/art.ans", "\x1b[1;33mArt\r\n");
        std::filesystem::create_symlink(target, t.Path("board/sub/link.ans"));
    };
}

std::vector<Outcome> MakeOutcomes(Platform platform) {
    const bool posix = platform == Platform::Posix;
    const std::string news = NewsFileName(platform);
    const std::string separator = posix ? "/" : "\\";
    const auto newsFile = [news](const FileTree& t) {
        AnsiFile(t);
        t.File("board/" + news, "\x1b[0mYesterday's news\r\n");
    };
    auto refusal = [](std::string message) { return std::vector<std::string>{std::move(message)}; };

    std::vector<Outcome> o;
    o.push_back({"NoArgument", AnsiFile, {}, false, false, refusal(kUsage), 0, true, ""});
    o.push_back({"TwoArguments",
                 [](const FileTree& t) {
                     AnsiFile(t);
                     t.File("board/OTHER.ANS", "other");
                 },
                 {"NEWS.ANS", "OTHER.ANS"}, false, false, refusal(kUsage), 0, true, ""});
    // The shell hands `"MY NEWS.ANS"` over as one argument with a blank: two words.
    // A Windows command line carries the quotes, which are ordinary characters.
    o.push_back({"QuotedNameWithBlank",
                 [](const FileTree& t) {
                     t.File("board/MY NEWS.ANS", "mine");
                     t.File("board/MY", "first word");
                 },
                 {posix ? "MY NEWS.ANS" : "\"MY NEWS.ANS\""}, false, false, refusal(kUsage), 0, true, ""});
    o.push_back({"OneArgumentBetweenBlanksAndTabs", AnsiFile, {" \tNEWS.ANS\t "}, false, false,
                 {"Renaming NEWS.ANS"}, 0, false, "board/NEWS.ANS"});
    if (posix) {  // a Windows command line has no empty arguments
        o.push_back({"OneArgumentBetweenEmptyOnes", AnsiFile, {"", "NEWS.ANS", "\t"}, false, false,
                     {"Renaming NEWS.ANS"}, 0, false, "board/NEWS.ANS"});
    }

    o.push_back({"MissingFile", AnsiFile, {"MISSING.ANS"}, false, false, refusal(kNotFound), 0, true, ""});
    o.push_back({"Directory", [](const FileTree& t) { t.Directory("board/ART"); }, {"ART"}, false, false,
                 refusal(kNotFound), 0, true, ""});
    // No write bit for anyone: read-only to root as well, who would pass the bits.
    for (bool ordinaryUser : {false, true}) {
        o.push_back({ordinaryUser ? "ReadOnlyFileAsOrdinaryUser" : "ReadOnlyFile",
                     [](const FileTree& t) {
                         AnsiFile(t);
                         t.Mode("board/NEWS.ANS", 0444);
                     },
                     {"NEWS.ANS"}, ordinaryUser, false, refusal(kNotFound), 0, true, ""});
    }
    if (posix) {
        // The news program would block on a FIFO and read nothing from a device.
        o.push_back({"Fifo",
                     [](const FileTree& t) {
                         if (::mkfifo(t.Path("board/NEWS.ANS").c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
                     },
                     {"NEWS.ANS"}, false, false, refusal(kNotFound), 0, true, ""});
        o.push_back({"Device", {}, {"/dev/null"}, false, false, refusal(kNotFound), 0, true, ""});
    }

    o.push_back({"NewsFilePresent", newsFile, {"NEWS.ANS"}, false, false, refusal(kDuplicate), 0, true, ""});
    o.push_back({"ArgumentNamesTheNewsFile", newsFile, {news}, false, false, refusal(kDuplicate), 0, true, ""});
    for (bool ordinaryUser : {false, true}) {
        o.push_back({ordinaryUser ? "NewsFileReadOnlyAsOrdinaryUser" : "NewsFileReadOnly",
                     [newsFile, news](const FileTree& t) {
                         newsFile(t);
                         t.Mode("board/" + news, 0444);
                     },
                     {"NEWS.ANS"}, ordinaryUser, false, {"Renaming NEWS.ANS", kNewsTaken}, 1, true, ""});
    }
    if (posix) {
        // Only a regular file is opened, the news file too: anything else of that
        // name is not found, and the rename then fails on the taken name.
        o.push_back({"NewsFileIsFifo",
                     [news](const FileTree& t) {
                         AnsiFile(t);
                         if (::mkfifo(t.Path("board/" + news).c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
                     },
                     {"NEWS.ANS"}, false, false, {"Renaming NEWS.ANS", kNewsTaken}, 1, true, ""});
    }
    o.push_back({"NewsFileIsDirectory",
                 [news](const FileTree& t) {
                     AnsiFile(t);
                     t.Directory("board/" + news);
                 },
                 {"NEWS.ANS"}, false, false, {"Renaming NEWS.ANS", kNewsTaken}, 1, true, ""});
    o.push_back({"DirectoryNotWritable",
                 [](const FileTree& t) {
                     AnsiFile(t);
                     t.Mode("board", 0555);
                 },
                 {"NEWS.ANS"}, true, false,
                 {"Renaming NEWS.ANS", "Rename failed: no permission to change the directory"}, 1, true, ""});

    o.push_back({"FileInCurrentDirectory", AnsiFile, {"NEWS.ANS"}, false, false, {"Renaming NEWS.ANS"}, 0, false,
                 "board/NEWS.ANS"});
    const std::string inOther = ".." + separator + "other" + separator + "Today.Ans";
    o.push_back({"FileInOtherDirectory", [](const FileTree& t) { t.File("other/Today.Ans", "elsewhere"); },
                 {inOther}, false, false, {"Renaming " + inOther}, 0, false, "other/Today.Ans"});
    if (posix) {
        // A symbolic link moves as itself: it must lead to its file from "board" too.
        o.push_back({"LinkThatWouldDangle", ArtBehindLink("art.ans"), {"sub/link.ans"}, false, false,
                     {"Renaming sub/link.ans", kLinkWouldMislead}, 1, true, ""});
        o.push_back({"LinkThatWouldLeadToAnotherFile",
                     [](const FileTree& t) {
                         ArtBehindLink("art.ans")(t);
                         t.File("board/art.ans", "another file");
                     },
                     {"sub/link.ans"}, false, false, {"Renaming sub/link.ans", kLinkWouldMislead}, 1, true, ""});
        o.push_back({"LinkWithAbsoluteTarget",
                     [](const FileTree& t) { ArtBehindLink(t.Path("board/sub/art.ans"))(t); }, {"sub/link.ans"},
                     false, false, {"Renaming sub/link.ans"}, 0, false, "board/sub/link.ans"});
        o.push_back({"LinkWithRelativeTargetValidFromHere",
                     [](const FileTree& t) {
                         AnsiFile(t);
                         std::filesystem::create_symlink("../board/NEWS.ANS", t.Path("other/link.ans"));
                     },
                     {"../other/link.ans"}, false, false, {"Renaming ../other/link.ans"}, 0, false,
                     "other/link.ans"});
        o.push_back({"LinkInCurrentDirectory",
                     [](const FileTree& t) {
                         ArtBehindLink("art.ans")(t);
                         std::filesystem::create_symlink("sub/art.ans", t.Path("board/link.ans"));
                     },
                     {"link.ans"}, false, false, {"Renaming link.ans"}, 0, false, "board/link.ans"});
    }
    const std::string away = ".." + separator + "away" + separator + "NEWS.ANS";
    o.push_back({"FileOnOtherFileSystem", {}, {away}, false, true,
                 {"Renaming " + away, "Rename failed: the file is on another file system"}, 1, true, ""});

    if (posix) {
        o.push_back({"NameLongerThan79Bytes",
                     [](const FileTree& t) {
                         t.File("board/" + kLongName, "long");
                         t.File("board/" + kLongName.substr(0, 79), "cut");
                     },
                     {kLongName}, false, false, Rows("Renaming " + kLongName), 0, false, "board/" + kLongName});
        o.push_back({"NameWithHighBytes", [](const FileTree& t) { t.File("board/\x80\x94\xE1\xFE.ANS", "high"); },
                     {"\x80\x94\xE1\xFE.ANS"}, false, false, {"Renaming \u00C7\u00F6\u00DF\u25A0.ANS"}, 0, false,
                     "board/\x80\x94\xE1\xFE.ANS"});
    } else {
        // Names are Unicode: shown in code page 437 where it has the character, as
        // '?' where it has not, and passed to the file system unchanged.
        o.push_back({"NameBeyondAscii", [](const FileTree& t) { t.File("board/\xC3\xA9t\xC3\xA9.ans", "summer"); },
                     {"\xC3\xA9t\xC3\xA9.ans"}, false, false, {"Renaming \xC3\xA9t\xC3\xA9.ans"}, 0, false,
                     "board/\xC3\xA9t\xC3\xA9.ans"});
        o.push_back({"NameBeyondTheCodePage", [](const FileTree& t) { t.File("board/\xD0\x96.ans", "zhe"); },
                     {"\xD0\x96.ans"}, false, false, {"Renaming ?.ans"}, 0, false, "board/\xD0\x96.ans"});
    }
    return o;
}

}  // namespace

const std::string& NewsFileName(Platform platform) {
    return platform == Platform::Posix ? test_support::kNewsFileName : test_support::kWindowsNewsFileName;
}

const std::vector<Outcome>& Outcomes(Platform platform) {
    static const std::vector<Outcome> posix = MakeOutcomes(Platform::Posix);
    static const std::vector<Outcome> windows = MakeOutcomes(Platform::Windows);
    return platform == Platform::Posix ? posix : windows;
}

void PrintTo(const Outcome& outcome, std::ostream* out) { *out << outcome.name; }

std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size(); at += 80) rows.push_back(text.substr(at, 80));
    return rows;
}

Listing FilesAfter(const Outcome& outcome, Platform platform, const Listing& before) {
    if (outcome.renamedFrom.empty()) return before;
    return test_support::Renamed(before, outcome.renamedFrom, "board/" + NewsFileName(platform));
}

}  // namespace pervolt_test
