// pty_screen: runs a program in a pseudo-terminal, optionally types keys,
// and prints the final screen, its colors, the cursor, the bells and the
// exit status. For looking at a program by hand and for shell checks.
//
//   pty_screen [--rows R] [--cols C] [--keys STRING] [--settle MS] [--wait MS]
//              -- program args...
//
// STRING may hold \xNN, \r, \n, \t, \e and \\ escapes.
#include "pty_terminal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

int Usage() {
    std::fputs("usage: pty_screen [--rows R] [--cols C] [--keys STRING] [--settle MS] "
               "[--wait MS] -- program args...\n",
               stderr);
    return 2;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        // At this point i is on the x, so both digits must lie within the text: in \x1b it is 1,
        // and 1 + 2 < 4 holds. With fewer than two hex digits the x itself is kept. The check also
        // means that stoi below cannot throw.
        if (c == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'e' ? '\x1b' : c;
        }
    }
    return out;
}

std::string ColorName(int index) { return index < 0 ? "-" : std::to_string(index); }

// One row's cells as runs of equal colors and flags: "1-10 7/1 blink, 11-80 -/-".
std::string AttributeRuns(const pty_terminal::Session& session, int row) {
    auto describe = [&](int column) {
        pty_terminal::CellView cell = session.Cell(column, row);
        std::string text = ColorName(cell.fg) + "/" + ColorName(cell.bg);
        if (cell.blink) text += " blink";
        if (cell.bold) text += " bold";
        if (cell.reverse) text += " reverse";
        return text;
    };
    std::string runs;
    int start = 1;
    std::string current = describe(1);
    // Goes one column past the edge, where the empty description differs from any real one and so
    // closes the last run. With 80 columns and a change at 11, column 11 writes 1-10 and column 81
    // writes 11-80.
    for (int column = 2; column <= session.Columns() + 1; ++column) {
        std::string next = column <= session.Columns() ? describe(column) : "";
        if (next == current) continue;
        if (!runs.empty()) runs += ", ";
        runs += std::to_string(start) + "-" + std::to_string(column - 1) + " " + current;
        start = column;
        current = next;
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    pty_terminal::Options options;
    std::string keys;
    int settle_ms = 300, wait_ms = 1000;
    int i = 1;
    // Flags and values are taken in pairs, so a -- in a value's place is that value and does not
    // end the options.
    for (; i < argc && std::string_view(argv[i]) != "--"; i += 2) {
        std::string_view flag = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[i + 1];
        if (flag == "--rows") options.rows = std::atoi(value);
        else if (flag == "--cols") options.columns = std::atoi(value);
        else if (flag == "--keys") keys = Unescape(value);
        else if (flag == "--settle") settle_ms = std::atoi(value);
        else if (flag == "--wait") wait_ms = std::atoi(value);
        else return Usage();
    }
    // Also catches a missing -- and, since atoi gives 0 for text that is no number, a size such as
    // "abc".
    if (i + 1 >= argc || options.rows < 1 || options.columns < 1) return Usage();
    // The program is started with execve, which does not search PATH: it needs a path such as
    // ./demo.
    options.argv.assign(argv + i + 1, argv + argc);

    try {
        auto session = pty_terminal::Session::Start(options);
        std::chrono::milliseconds settle{settle_ms};
        // Lets the program draw and go quiet before keys are typed.
        session.Settle(settle);
        if (!keys.empty()) {
            session.Send(keys);
            session.Settle(settle);
        }
        // Keeps reading while it waits and takes in the remaining output after an exit, so the
        // screen is printed only afterwards.
        std::optional<int> status = session.WaitExit(std::chrono::milliseconds{wait_ms});

        std::printf("screen %dx%d:\n%s", session.Columns(), session.Rows(),
                    session.ScreenText().c_str());
        std::printf("attributes (columns fg/bg, - for default):\n");
        for (int row = 1; row <= session.Rows(); ++row)
            std::printf("%2d: %s\n", row, AttributeRuns(session, row).c_str());
        std::printf("cursor: column %d, row %d, %s\n", session.CursorColumn(), session.CursorRow(),
                    session.CursorVisible() ? "visible" : "hidden");
        std::printf("bells: %d\n", session.BellCount());
        // A program ended by a signal shows as 128 plus its number, 137 for SIGKILL. One still
        // running is killed when session goes out of scope.
        if (status) std::printf("exit: %d\n", *status);
        else std::printf("exit: still running after %d ms (killed)\n", wait_ms);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pty_screen: %s\n", error.what());
        return 1;
    }
    return 0;
}
