// Pop-up menus: a definition built item by item, then run by menuGet.
#include "toolkit/menu.h"

#include "toolkit/helpcategory.h"
#include "toolkit/internal.h"

std::int16_t currentHelpCategory = 0;

void menusReset() {}
