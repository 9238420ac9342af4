// The README's pictures are made from the real code; when the screens change,
// the committed pictures must be made again, never left stale.
#include "tools/screenshots.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ReadmePictures, MatchTheCommittedOnes) {
    const std::vector<Picture> pictures = makeReadmePictures(HELP_FILE);
    ASSERT_FALSE(pictures.empty());
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        ASSERT_FALSE(picture.svg.empty()) << "the session never reached its picture";
        EXPECT_TRUE(picture.svg ==
                    readFile(std::string(TEST_SOURCE_DIR) + "/docs/screens/" + picture.name))
            << "docs/screens/" << picture.name
            << " is stale; make the pictures again with: build/quenlor-screenshots "
               "build/CONFIG.HLP docs/screens";
    }
}

}  // namespace
