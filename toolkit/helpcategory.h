// The help category in force. It lives here because the menu reader keeps it.
#pragma once

#include <cstdint>

// The category F1 shows; 0 means none.
extern std::int16_t currentHelpCategory;
