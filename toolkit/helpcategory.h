// The help category in force: the menu and form readers set it for the item
// or field under the cursor, and the help window reads it.
#pragma once

#include <cstdint>

// The category F1 shows; 0 means none.
extern std::int16_t currentHelpCategory;
