// Text broken into lines between words, for messages in a given width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Lines of at most width characters: a line breaks at the last blank that
// fits (the blank goes), a line feed breaks it where it stands, and a word
// longer than a whole line is cut at the width.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width);
