// The headless key script itself: checks the program never reaches fail.
#include "toolkit/headless.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/keys.h"

namespace {

TEST(HeadlessScript, ChecksNotReachedAreNamedAndFailTheTest) {
    headlessStart();
    bool ran = false;
    headlessKeys({key::Enter});
    headlessCheck([&ran] { ran = true; });
    headlessKeys({key::Esc});
    headlessCheck([] {});
    const int unreached = __LINE__ - 1;
    EXPECT_EQ(readKey(), key::Enter);
    EXPECT_EQ(readKey(), key::Esc);
    EXPECT_TRUE(ran);
    EXPECT_EQ(headlessChecksLeft(),
              std::vector<std::string>{"headless_test.cpp:" + std::to_string(unreached)});
    // Ending the script, as the runner does after the test and headlessStart
    // does before a new one, reports the check and drops it.
    EXPECT_NONFATAL_FAILURE(headlessEndScript(), "checks never run: headless_test.cpp:");
    EXPECT_TRUE(headlessChecksLeft().empty());

    headlessCheck([] {});
    EXPECT_NONFATAL_FAILURE(headlessStart(), "checks never run");
}

TEST(HeadlessScript, DroppingSaysNothing) {
    headlessStart();
    headlessKeys({key::Esc});
    headlessCheck([] { ADD_FAILURE() << "a dropped check ran"; });
    headlessDropScript();
    EXPECT_TRUE(headlessChecksLeft().empty());
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

}  // namespace
