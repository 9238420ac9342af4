// The terminal backend (ncursesw). Not written yet: videoInit reports failure.
#include "toolkit/backend.h"

std::unique_ptr<Backend> makeTerminalBackend() {
    return nullptr;
}
