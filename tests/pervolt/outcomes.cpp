#include "outcomes.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>

namespace pervolt_test {
namespace {

constexpr uid_t kOrdinaryUser = 65534;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

const std::string kUsage = "PERVOLT {Filename} ";
const std::string kNotFound = "Ansi File Not Found";
const std::string kDuplicate = "Duplicate File or File Not Found";
const std::string kNewsTaken = "Rename failed: a news file is already there";
const std::string kLinkWouldMislead = "Rename failed: the link would not lead to the file from here";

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

void NewsFile(const FileTree& t) {
    AnsiFile(t);
    t.File("board/" + kNewsFileName, "\x1b[0mYesterday's news\r\n");
}

std::vector<Outcome> MakeOutcomes() {
    std::vector<Outcome> o;
    auto refusal = [](std::string message) { return std::vector<std::string>{std::move(message)}; };

    o.push_back({"NoArgument", AnsiFile, {}, false, false, refusal(kUsage), 0, true, ""});
    o.push_back({"TwoArguments",
                 [](const FileTree& t) {
                     AnsiFile(t);
                     t.File("board/OTHER.ANS", "other");
                 },
                 {"NEWS.ANS", "OTHER.ANS"}, false, false, refusal(kUsage), 0, true, ""});
    // The shell hands `"MY NEWS.ANS"` over as one argument with a blank: two words.
    o.push_back({"QuotedNameWithBlank",
                 [](const FileTree& t) {
                     t.File("board/MY NEWS.ANS", "mine");
                     t.File("board/MY", "first word");
                 },
                 {"MY NEWS.ANS"}, false, false, refusal(kUsage), 0, true, ""});
    o.push_back({"OneArgumentBetweenBlanksAndTabs", AnsiFile, {" \tNEWS.ANS\t "}, false, false,
                 {"Renaming NEWS.ANS"}, 0, false, "board/NEWS.ANS"});
    o.push_back({"OneArgumentBetweenEmptyOnes", AnsiFile, {"", "NEWS.ANS", "\t"}, false, false,
                 {"Renaming NEWS.ANS"}, 0, false, "board/NEWS.ANS"});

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
    // The news program would block on a FIFO and read nothing from a device.
    o.push_back({"Fifo",
                 [](const FileTree& t) {
                     if (::mkfifo(t.Path("board/NEWS.ANS").c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
                 },
                 {"NEWS.ANS"}, false, false, refusal(kNotFound), 0, true, ""});
    o.push_back({"Device", {}, {"/dev/null"}, false, false, refusal(kNotFound), 0, true, ""});

    o.push_back({"NewsFilePresent", NewsFile, {"NEWS.ANS"}, false, false, refusal(kDuplicate), 0, true, ""});
    o.push_back({"ArgumentNamesTheNewsFile", NewsFile, {kNewsFileName}, false, false, refusal(kDuplicate), 0, true,
                 ""});
    for (bool ordinaryUser : {false, true}) {
        o.push_back({ordinaryUser ? "NewsFileReadOnlyAsOrdinaryUser" : "NewsFileReadOnly",
                     [](const FileTree& t) {
                         NewsFile(t);
                         t.Mode("board/" + kNewsFileName, 0444);
                     },
                     {"NEWS.ANS"}, ordinaryUser, false, {"Renaming NEWS.ANS", kNewsTaken}, 1, true, ""});
    }
    o.push_back({"NewsFileIsDirectory",
                 [](const FileTree& t) {
                     AnsiFile(t);
                     t.Directory("board/" + kNewsFileName);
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
    o.push_back({"FileInOtherDirectory", [](const FileTree& t) { t.File("other/Today.Ans", "elsewhere"); },
                 {"../other/Today.Ans"}, false, false, {"Renaming ../other/Today.Ans"}, 0, false,
                 "other/Today.Ans"});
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
                 [](const FileTree& t) { ArtBehindLink(t.Path("board/sub/art.ans"))(t); }, {"sub/link.ans"}, false,
                 false, {"Renaming sub/link.ans"}, 0, false, "board/sub/link.ans"});
    o.push_back({"LinkWithRelativeTargetValidFromHere",
                 [](const FileTree& t) {
                     AnsiFile(t);
                     std::filesystem::create_symlink("../board/NEWS.ANS", t.Path("other/link.ans"));
                 },
                 {"../other/link.ans"}, false, false, {"Renaming ../other/link.ans"}, 0, false, "other/link.ans"});
    o.push_back({"LinkInCurrentDirectory",
                 [](const FileTree& t) {
                     ArtBehindLink("art.ans")(t);
                     std::filesystem::create_symlink("sub/art.ans", t.Path("board/link.ans"));
                 },
                 {"link.ans"}, false, false, {"Renaming link.ans"}, 0, false, "board/link.ans"});

    o.push_back({"FileOnOtherFileSystem", {}, {"../away/NEWS.ANS"}, false, true,
                 {"Renaming ../away/NEWS.ANS", "Rename failed: the file is on another file system"}, 1, true, ""});

    o.push_back({"NameLongerThan79Bytes",
                 [](const FileTree& t) {
                     t.File("board/" + kLongName, "long");
                     t.File("board/" + kLongName.substr(0, 79), "cut");
                 },
                 {kLongName}, false, false, Rows("Renaming " + kLongName), 0, false, "board/" + kLongName});
    o.push_back({"NameWithHighBytes", [](const FileTree& t) { t.File("board/\x80\x94\xE1\xFE.ANS", "high"); },
                 {"\x80\x94\xE1\xFE.ANS"}, false, false, {"Renaming \u00C7\u00F6\u00DF\u25A0.ANS"}, 0, false,
                 "board/\x80\x94\xE1\xFE.ANS"});
    return o;
}

bool MachineHasOrdinaryUserRoute() { return ::geteuid() != 0 || ::access(kSetpriv, X_OK) == 0; }

dev_t DeviceOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A small tmpfs of our own at `path`, where the machine lets us mount one.
bool MountTmpfs(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") == 0;
}

}  // namespace

const std::vector<Outcome>& Outcomes() {
    static const std::vector<Outcome> outcomes = MakeOutcomes();
    return outcomes;
}

void PrintTo(const Outcome& outcome, std::ostream* out) { *out << outcome.name; }

std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size(); at += 80) rows.push_back(text.substr(at, 80));
    return rows;
}

Scene::Scene(const Outcome& outcome) : outcome_(outcome) {
    tree_.Directory("board");
    tree_.Directory("other");
    if (outcome.otherFileSystem) {
        const dev_t here = DeviceOf(tree_.Root());
        if (DeviceOf("/dev/shm") != 0 && DeviceOf("/dev/shm") != here && ::access("/dev/shm", W_OK) == 0) {
            away_ = std::make_unique<FileTree>("/dev/shm");
        } else if (MountTmpfs(tree_.Path("mnt"))) {
            mountPoint_ = tree_.Path("mnt");
            away_ = std::make_unique<FileTree>(mountPoint_);
        } else {
            skip = "no second file system: /dev/shm is missing or on this one, and tmpfs cannot be mounted here";
            return;
        }
        away_->File("NEWS.ANS", "far away");
        std::filesystem::create_directory_symlink(away_->Root(), tree_.Path("away"));
    }
    if (outcome.setup) outcome.setup(tree_);
    if (outcome.asOrdinaryUser) {
        if (!MachineHasOrdinaryUserRoute()) {
            skip = "running as root without setpriv: no way to run the program as an ordinary user";
            return;
        }
        if (::geteuid() == 0) {
            struct stat parent{};
            const std::string up = std::filesystem::path(tree_.Root()).parent_path().string();
            if (::stat(up.c_str(), &parent) != 0 || (parent.st_mode & S_IXOTH) == 0) {
                skip = "the temporary directory " + up + " cannot be entered by an ordinary user";
                return;
            }
            tree_.Own(kOrdinaryUser, kOrdinaryUser);
        }
    }
    before_ = List(tree_.Root());
    if (!outcome.renamedFrom.empty()) movedContent_ = test_support::ReadFile(tree_.Path(outcome.renamedFrom));
    if (away_) awayBefore_ = List(away_->Root());
}

Scene::~Scene() {
    away_.reset();
    if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

std::vector<std::string> Scene::Command(const std::string& program) const {
    std::vector<std::string> command;
    if (outcome_.asOrdinaryUser && ::geteuid() == 0) {
        command = {kSetpriv, "--reuid=" + std::to_string(kOrdinaryUser), "--regid=" + std::to_string(kOrdinaryUser),
                   "--clear-groups"};
    }
    command.push_back(program);
    command.insert(command.end(), outcome_.arguments.begin(), outcome_.arguments.end());
    return command;
}

void Scene::ExpectFilesAfterRun() const {
    const Listing expected =
        outcome_.renamedFrom.empty() ? before_ : Renamed(before_, outcome_.renamedFrom, "board/" + kNewsFileName);
    EXPECT_EQ(List(tree_.Root()), expected);
    // The news file opens as the file argument 1 named, a link's target included.
    if (!outcome_.renamedFrom.empty()) {
        EXPECT_EQ(test_support::ReadFile(tree_.Path("board/" + kNewsFileName)), movedContent_);
    }
    if (away_) {
        EXPECT_EQ(List(away_->Root()), awayBefore_);
    }
}

}  // namespace pervolt_test
