// The help window that the help key opens.
#include "help/help.h"

void helpShow() {}
