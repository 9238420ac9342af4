// The "video memory": every toolkit write lands here, and the backend shows it.
#include "toolkit/screen.h"

#include <new>

#include "toolkit/cp437.h"
#include "toolkit/internal.h"
#include "toolkit/video.h"

namespace {
// Row by row: row 2, column 5 is index 2 * 80 + 5 = 165. Attributes are held as mapAttribute
// returned them, not as the caller gave them.
CellBuffer cells{};
// Direct output wrote cells the backend has not been shown yet.
bool pending = true;
// What closed windows uncovered since the backend was last told.
std::vector<ScreenSpan> uncovered;

// Checked before an index is formed: column 80 of row 0 would otherwise land on row 1, column 0.
bool onScreen(int row, int column) {
    return row >= 0 && row < screenRows && column >= 0 && column < screenColumns;
}

// Box drawing and blocks, which a screen reader would read aloud.
bool isLineDrawing(std::uint8_t ch) {
    return cp437LineArms(ch) != 0 || (ch >= 0xB0 && ch <= 0xB2) || (ch >= 0xDB && ch <= 0xDF);
}

// The position must already be on the screen and the attribute mapped; the callers see to both.
void store(int row, int column, Cell cell) {
    if (screenReaderMode() && isLineDrawing(cell.ch)) cell.ch = ' ';
    std::size_t index = static_cast<std::size_t>(row * screenColumns + column);
    cells[index] = cell;
    Backend* backend = videoBackend();
    // A cell shown at once leaves pending as it was, so earlier unshown writes still wait for
    // screenFlush. With no backend yet, the write is marked pending instead of being lost.
    if (useBiosOutput && backend != nullptr) {
        WindowInside window;
        backend->showCell(row, column, cell, activeWindowInside(window) ? &window : nullptr);
    } else {
        pending = true;
    }
}
}  // namespace

Cell screenCell(int row, int column) {
    if (!onScreen(row, column)) return Cell{};
    return cells[static_cast<std::size_t>(row * screenColumns + column)];
}

void screenPut(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    if (!onScreen(row, column)) return;
    store(row, column, Cell{ch, mapAttribute(attr)});
}

void screenPutAttr(int row, int column, std::uint8_t attr) {
    if (!onScreen(row, column)) return;
    Cell cell = screenCell(row, column);
    cell.attr = mapAttribute(attr);
    store(row, column, cell);
}

const CellBuffer& screenCells() {
    return cells;
}

void screenUncovered(int top, int left, int rows, int columns) {
    // readerHintsShow empties the list in this mode only, so spans gathered in any other would
    // pile up.
    if (!screenReaderMode()) return;
    for (int row = top; row < top + rows; ++row) uncovered.push_back({row, left, columns});
}

void readerHintsShow() {
    Backend* backend = videoBackend();
    if (!screenReaderMode() || backend == nullptr) return;
    ReaderHints hints;
    for (const ScreenSpan& span : cursorGet().speaks)
        if (span.count > 0) hints.focus.push_back(span);
    hints.uncovered = std::move(uncovered);
    // A moved-from vector has no guaranteed content; clearing it keeps old spans out of the next
    // hints.
    uncovered.clear();
    backend->hintReader(hints);
}

void screenFlush() {
    Backend* backend = videoBackend();
    if (!pending || backend == nullptr) return;
    // The hints go first because show may draw the frame at once, and the frame uses them.
    readerHintsShow();
    WindowInside window;
    backend->show(cells, activeWindowInside(window) ? &window : nullptr);
    pending = false;
}

void screenMarkPending() {
    pending = true;
}

bool SavedArea::save(int top, int left, int rows, int columns) {
    // The old copy goes first, so after an empty area or a failed allocation restore and recolour
    // do nothing.
    cells_.reset();
    if (rows <= 0 || columns <= 0) return true;
    cells_.reset(new (std::nothrow) Cell[static_cast<std::size_t>(rows * columns)]);
    if (!cells_) return false;
    top_ = top;
    left_ = left;
    rows_ = rows;
    columns_ = columns;
    // Positions off the screen are saved as default cells, and restore drops them again in
    // screenPut.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            cells_[static_cast<std::size_t>(row * columns + column)] =
                screenCell(top + row, left + column);
    }
    return true;
}

void SavedArea::restore() const {
    if (!cells_) return;
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            const Cell cell = cells_[static_cast<std::size_t>(row * columns_ + column)];
            // The saved attribute is already mapped and is mapped again here, so restoring is
            // exact only while mapping it twice changes nothing.
            screenPut(top_ + row, left_ + column, cell.ch, cell.attr);
        }
    }
}

// Changes the screen over the saved area, characters kept; the saved copy stays as it was.
void SavedArea::recolour(std::uint8_t attr) const {
    if (!cells_) return;
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column)
            screenPutAttr(top_ + row, left_ + column, attr);
    }
}

void screenReset() {
    uncovered.clear();
    cells.fill(Cell{});
    // The blank screen reaches the backend only with the next screenFlush, even with
    // useBiosOutput.
    pending = true;
}
