// What a display last showed of the screen, and which of the model's cells differ
// from it: the one diff that every display takes its changes from. Each display
// says only how to send them (ECMA-48 bytes, console cells). No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "console/screen_model.h"

namespace console {

// The cells a display shows, in the model's order, each as ShownCell keeps it.
using FrontBuffer = std::array<Cell, kCellCount>;

// Rows of cells compare as their bytes: a cell is its two bytes, no padding.
static_assert(std::has_unique_object_representations_v<Cell>);

// Whether a character shows as a blank: those whose glyph (Cp437Glyph) is U' ', the
// NUL, the blank and 0xFF. Written out, since every cell of every present asks.
inline bool BlankGlyph(std::uint8_t character) { return character == 0x20 || character == 0x00 || character == 0xFF; }

// How a front buffer keeps a cell: every blank glyph as 0x20, so that cells that
// look the same compare equal and are not sent again.
inline Cell ShownCell(Cell cell) {
    if (BlankGlyph(cell.character)) cell.character = 0x20;
    return cell;
}

// Takes into `front` every cell of the model's first `columns` columns and `rows`
// rows (what the display can show) that differs from it, in reading order, and
// calls changed(x, y) (0-based) for each once it is taken.
template <typename Changed>
void TakeChanges(FrontBuffer& front, const ScreenModel& model, int columns, int rows, Changed&& changed) {
    for (int y = 0; y < rows; ++y) {
        // A row whose cells are the front's as they stand holds no change (a front
        // keeps only cells as ShownCell keeps them, which it keeps as they are): most
        // rows of most presents, looked at in one pass.
        const int start = y * kColumns;
        if (std::memcmp(&model.cells[start], &front[start], columns * sizeof(Cell)) == 0) continue;
        for (int x = 0; x < columns; ++x) {
            const int index = y * kColumns + x;
            const Cell shown = ShownCell(model.cells[index]);
            if (shown == front[index]) continue;
            front[index] = shown;
            changed(x, y);
        }
    }
}

// Which start colors the cells of a front buffer were shown in as the display's own
// (the terminal's or console's default colors): until the program sets a color,
// that start color is the display's own.
struct OwnColors {
    bool foreground = true, background = true;
    friend bool operator==(const OwnColors&, const OwnColors&) = default;
};

// Which of `attribute`'s colors a display shows as its own while `own` holds: its
// foreground, its background, each where it is the start color and `own` says so.
// The one rule for every display (terminal SGR, console attributes) and its front.
OwnColors ShownAsOwn(Attribute attribute, OwnColors own);

// Which start colors are still the display's own: those the program has not set.
inline OwnColors OwnColorsOf(const ScreenModel& model) { return {!model.foregroundSet, !model.backgroundSet}; }

// Where the program has set its first color since the front was drawn, forgets
// every cell of `front` shown in that start color, so that TakeChanges takes it
// again, now in its color by number. Returns whether `own` changed.
bool TakeOwnColors(FrontBuffer& front, OwnColors& own, const ScreenModel& model);

// Of the model's first `columns` columns and `rows` rows, the lowest row (0-based)
// holding something other than blanks on black, or -1: the program's own text ends
// there, and what runs after it goes on the line below. Only what the display can
// show counts; a cell beyond it holds nothing for the person looking.
int LowestUsedRow(const ScreenModel& model, int columns, int rows);

}  // namespace console
