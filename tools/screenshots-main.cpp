// quenlor-screenshots HELPFILE DIR: writes the README's pictures into DIR.
#include <cstdio>
#include <fstream>

#include "tools/screenshots.h"

// Returns 2 for a wrong argument count and 1 at the first stream that fails, leaving pictures
// already written in place. The directory must exist beforehand, because opening an ofstream
// creates none.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quenlor-screenshots CONFIG.HLP DIRECTORY\n");
        return 2;
    }
    for (const Picture& picture : makeReadmePictures(argv[1])) {
        const std::string path = std::string(argv[2]) + "/" + picture.name;
        std::ofstream out(path, std::ios::binary);
        out << picture.svg;
        if (!out) {
            std::fprintf(stderr, "quenlor-screenshots: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
