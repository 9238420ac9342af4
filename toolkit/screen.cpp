// The "video memory": every toolkit write lands here, and the backend shows it.
#include "toolkit/screen.h"

#include "toolkit/error.h"
#include "toolkit/internal.h"
#include "toolkit/video.h"

std::int16_t toolkitError = 0;

namespace {
CellBuffer cells{};
// Direct output wrote cells the backend has not been shown yet.
bool pending = true;

bool onScreen(int row, int column) {
    return row >= 0 && row < screenRows && column >= 0 && column < screenColumns;
}

void store(int row, int column, Cell cell) {
    std::size_t index = static_cast<std::size_t>(row * screenColumns + column);
    cells[index] = cell;
    Backend* backend = videoBackend();
    if (useBiosOutput && backend != nullptr) {
        backend->showCell(row, column, cell);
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

void screenFlush() {
    Backend* backend = videoBackend();
    if (!pending || backend == nullptr) return;
    backend->show(cells);
    pending = false;
}

void screenMarkPending() {
    pending = true;
}

void screenReset() {
    cells.fill(Cell{});
    pending = true;
}
