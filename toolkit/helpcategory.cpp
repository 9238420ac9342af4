/*
 * Storage for the help category in force; it starts at 0, none.
 */
#include "toolkit/helpcategory.h"

std::int16_t currentHelpCategory = 0;
