// Names joined as messages and links give them.
#pragma once

#include <string>
#include <string_view>

// name in dir: "dir/name", one slash between them; name alone when dir is
// empty or name is absolute.
std::string pathIn(std::string_view dir, std::string_view name);
