#include "terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace pty_terminal {
namespace {

// How many of `bytes` end in whole UTF-8 sequences: a lead byte at the end whose
// continuation bytes have not arrived yet is left out. libvterm decodes each input
// write on its own, so a character split between two reads would become U+FFFD,
// where a real terminal waits for the rest.
std::size_t WholeUtf8Prefix(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(size, 4); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// The emulator's code points as UTF-8 text. The console has its own encoder; this
// one is the tests' on purpose, so that a fault there cannot hide behind itself.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// libvterm marks the right half of a double-width character this way.
constexpr std::uint32_t kWideContinuation = 0xFFFFFFFF;

std::string CellText(const VTermScreenCell& cell) {
    std::string text;
    for (std::uint32_t c : cell.chars) {
        if (c == 0 || c == kWideContinuation) break;
        AppendUtf8(text, c);
    }
    return text;
}

}  // namespace

// Plays the quirks on top of libvterm: follows the bytes far enough to tell the
// characters from the escape sequences, and whether autowrap is on.
class QuirkPlayer {
public:
    explicit QuirkPlayer(Quirks quirks) : quirks_(quirks) {}

    bool Any() const { return quirks_.wrapsAtOnce || quirks_.erasesInOwnColors; }

    // Feeds `bytes` (whole UTF-8 characters) to `vt`; an escape sequence cut off at
    // the end is held back until its rest arrives.
    void Feed(VTerm* vt, VTermState* state, int columns, std::string_view bytes) {
        std::string run;  // bytes that need no attention, fed together
        auto flush = [&] {
            if (!run.empty()) vterm_input_write(vt, run.data(), run.size());
            run.clear();
        };
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (!sequence_.empty()) {
                sequence_ += static_cast<char>(byte);
                if (SequenceEnds(byte)) run += Played(std::exchange(sequence_, {}));
                continue;
            }
            if (byte == 0x1B) {
                sequence_ = "\x1b";
                continue;
            }
            if (byte < 0x20 || byte == 0x7F || !quirks_.wrapsAtOnce || !autowrap_) {
                run += static_cast<char>(byte);
                continue;
            }
            // A character: where the cursor stands in the last column, the line ends
            // right after it.
            std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            length = std::min(length, bytes.size() - i);
            flush();
            VTermPos pos{};
            vterm_state_get_cursorpos(state, &pos);
            vterm_input_write(vt, bytes.data() + i, length);
            if (pos.col == columns - 1) vterm_input_write(vt, "\r\n", 2);
            i += length - 1;
        }
        flush();
    }

private:
    // Whether `byte` ends the escape sequence held: ESC and one byte (after any
    // intermediates), CSI up to its final byte, a control string up to BEL or ST.
    bool SequenceEnds(unsigned char byte) const {
        const std::string_view held = sequence_;
        const char kind = held.size() > 1 ? held[1] : 0;
        if (kind == '[') return held.size() > 2 && byte >= 0x40 && byte <= 0x7E;
        if (kind == ']' || kind == 'P' || kind == '^' || kind == '_' || kind == 'X') {
            return held.size() > 2 && (byte == 0x07 || (byte == '\\' && held[held.size() - 2] == '\x1b'));
        }
        return byte < 0x20 || byte > 0x2F;
    }

    // A whole sequence as the terminal with the quirks takes it.
    std::string Played(const std::string& sequence) {
        const char final = sequence.back();
        if (sequence == "\x1b" "c") autowrap_ = true;
        if (sequence.starts_with("\x1b[?") && (final == 'h' || final == 'l')) {
            std::string_view parameters = std::string_view(sequence).substr(3, sequence.size() - 4);
            while (!parameters.empty()) {
                const std::string_view parameter = parameters.substr(0, parameters.find(';'));
                if (parameter == "7") autowrap_ = final == 'h';
                parameters.remove_prefix(std::min(parameters.size(), parameter.size() + 1));
            }
        }
        const bool erase = sequence.starts_with("\x1b[") && (final == 'J' || final == 'K' || final == 'X');
        // DECSC saves the pen with the cursor: the erase goes in the plain pen, and
        // the pen and cursor come back after it.
        if (quirks_.erasesInOwnColors && erase) return "\x1b" "7\x1b[0m" + sequence + "\x1b" "8";
        return sequence;
    }

    Quirks quirks_;
    bool autowrap_ = true;
    std::string sequence_;  // an escape sequence begun and not yet ended
};

struct Screen::Impl {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    int rows = 0, columns = 0;
    int bells = 0;
    int scrolled_off = 0;
    bool cursor_visible = true;
    std::string partial;  // the start of a UTF-8 character whose rest is still to come
    QuirkPlayer quirks;

    Impl(int rows_, int columns_, Quirks quirks_) : rows(rows_), columns(columns_), quirks(quirks_) {
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        state = vterm_obtain_state(vt);
        vterm_screen_set_callbacks(screen, &Callbacks(), this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { vterm_free(vt); }

    static const VTermScreenCallbacks& Callbacks() {
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
                if (prop == VTERM_PROP_CURSORVISIBLE)
                    static_cast<Impl*>(user)->cursor_visible = value->boolean != 0;
                return 1;
            };
            c.bell = [](void* user) {
                ++static_cast<Impl*>(user)->bells;
                return 1;
            };
            c.sb_pushline = [](int, const VTermScreenCell*, void* user) {
                ++static_cast<Impl*>(user)->scrolled_off;
                return 1;
            };
            return c;
        }();
        return callbacks;
    }

    VTermScreenCell RawCell(int column, int row) const {
        if (column < 1 || column > columns || row < 1 || row > rows)
            throw std::out_of_range("cell " + std::to_string(column) + "," + std::to_string(row) +
                                    " is off the screen");
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }

    std::uint32_t Rgb(VTermColor color) const {
        vterm_screen_convert_color_to_rgb(screen, &color);
        return std::uint32_t{color.rgb.red} << 16 | std::uint32_t{color.rgb.green} << 8 |
               color.rgb.blue;
    }

    void SetColors(CellView& view, const VTermColor& fg, const VTermColor& bg) const {
        view.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&fg);
        view.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&bg);
        if (VTERM_COLOR_IS_INDEXED(&fg) && !view.fg_default) view.fg = fg.indexed.idx;
        if (VTERM_COLOR_IS_INDEXED(&bg) && !view.bg_default) view.bg = bg.indexed.idx;
        view.fg_rgb = Rgb(fg);
        view.bg_rgb = Rgb(bg);
    }

    VTermPos Cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(state, &pos);
        return pos;
    }
};

Screen::Screen(int rows, int columns, Quirks quirks) : impl_(std::make_unique<Impl>(rows, columns, quirks)) {}
Screen::Screen(Screen&&) noexcept = default;
Screen& Screen::operator=(Screen&&) noexcept = default;
Screen::~Screen() = default;

void Screen::Feed(std::string_view bytes) {
    if (bytes.empty()) return;
    std::string& partial = impl_->partial;
    partial.append(bytes);
    const std::size_t whole = WholeUtf8Prefix(partial);
    if (impl_->quirks.Any()) {
        impl_->quirks.Feed(impl_->vt, impl_->state, impl_->columns, std::string_view(partial).substr(0, whole));
    } else {
        vterm_input_write(impl_->vt, partial.data(), whole);
    }
    partial.erase(0, whole);
}

std::string Screen::TakeAnswers() {
    std::string answers;
    char buffer[256];
    std::size_t n;
    while ((n = vterm_output_read(impl_->vt, buffer, sizeof buffer)) > 0) answers.append(buffer, n);
    return answers;
}

CellView Screen::Cell(int column, int row) const {
    VTermScreenCell cell = impl_->RawCell(column, row);
    CellView view;
    view.text = CellText(cell);
    impl_->SetColors(view, cell.fg, cell.bg);
    view.blink = cell.attrs.blink != 0;
    view.bold = cell.attrs.bold != 0;
    view.reverse = cell.attrs.reverse != 0;
    view.width = cell.width;
    return view;
}

CellView Screen::Pen() const {
    VTermValue fg{}, bg{}, blink{}, bold{}, reverse{};
    vterm_state_get_penattr(impl_->state, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(impl_->state, VTERM_ATTR_BACKGROUND, &bg);
    vterm_state_get_penattr(impl_->state, VTERM_ATTR_BLINK, &blink);
    vterm_state_get_penattr(impl_->state, VTERM_ATTR_BOLD, &bold);
    vterm_state_get_penattr(impl_->state, VTERM_ATTR_REVERSE, &reverse);
    CellView view;
    impl_->SetColors(view, fg.color, bg.color);
    view.blink = blink.boolean != 0;
    view.bold = bold.boolean != 0;
    view.reverse = reverse.boolean != 0;
    return view;
}

std::string Screen::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= impl_->columns; ++column) {
        VTermScreenCell cell = impl_->RawCell(column, row);
        if (cell.chars[0] == kWideContinuation) continue;
        std::string glyph = CellText(cell);
        text += glyph.empty() ? std::string(" ") : glyph;
    }
    return text;
}

std::string Screen::ScreenText() const {
    std::string text;
    for (int row = 1; row <= impl_->rows; ++row) text += RowText(row) + '\n';
    return text;
}

int Screen::CursorColumn() const { return impl_->Cursor().col + 1; }
int Screen::CursorRow() const { return impl_->Cursor().row + 1; }
bool Screen::CursorVisible() const { return impl_->cursor_visible; }
int Screen::Rows() const { return impl_->rows; }
int Screen::Columns() const { return impl_->columns; }
int Screen::BellCount() const { return impl_->bells; }
int Screen::LinesScrolledOff() const { return impl_->scrolled_off; }

void Screen::Resize(int rows, int columns) {
    vterm_set_size(impl_->vt, rows, columns);
    impl_->rows = rows;
    impl_->columns = columns;
}

}  // namespace pty_terminal
