// The README's pictures: scripted sessions of the real editor on the
// headless screen, each caught at the moment worth showing.
#pragma once

#include <string>
#include <vector>

struct Picture {
    std::string name;  // file name under docs/screens
    std::string svg;
};

// Runs every session in a fresh directory holding a copy of helpFile.
std::vector<Picture> makeReadmePictures(const std::string& helpFile);
