/*
 * Defines the one shared error word, which starts at errOk.
 */
#include "toolkit/error.h"

std::int16_t toolkitError = 0;
