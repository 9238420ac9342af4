/*
 * Joins text only: "a/" and "b" give "a/b"; an empty name leaves "a/".
 */
#include "base/path.h"

std::string pathIn(std::string_view dir, std::string_view name) {
    if (dir.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
    std::string path(dir);
    if (path.back() != '/') path += '/';
    return path.append(name);
}
