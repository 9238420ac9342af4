// The help definition and the stack of saved categories.
#include <gtest/gtest.h>

#include "help/help.h"
#include "toolkit/error.h"
#include "toolkit/headless.h"

namespace {

// Checks the help definition and the push and pop calls through the globals they work on:
// helpDefinition, currentHelpCategory and toolkitError. SetUp leaves help undefined, so a test
// that needs the stack calls define() first. The stack's top is an index, -1 when empty. Besides
// the returned code, the tests check that a refused call leaves the category and the stack as they
// were.
class HelpStackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessStart();
        helpReset();
    }
    void TearDown() override { helpReset(); }
    static void define() { helpDefine("config.hlp", key::F1, 0x0F, 0x03, 0x0F, 0x70, nullptr); }
};

TEST_F(HelpStackTest, UndefinedHelpRefusesEveryStackOperation) {
    currentHelpCategory = 6;
    EXPECT_EQ(helpPushCategory(3), errHelpUndefined);
    EXPECT_EQ(helpPushCurrent(), errHelpUndefined);
    // A pop on undefined help reports that and not an empty stack, although the stack is empty
    // too.
    EXPECT_EQ(helpPop(), errHelpUndefined);
    EXPECT_EQ(toolkitError, errHelpUndefined);
    EXPECT_EQ(currentHelpCategory, 6);
    EXPECT_EQ(helpDefinition.stackTop, -1);
}

TEST_F(HelpStackTest, DefineStoresTheNameInUpperCaseAndLeavesTheStackAlone) {
    // An old error is put in place first, so that errOk afterwards shows helpDefine clearing it.
    toolkitError = errNoWindow;
    define();
    EXPECT_EQ(toolkitError, errOk);
    EXPECT_TRUE(helpDefinition.defined);
    EXPECT_EQ(helpDefinition.fileName, "CONFIG.HLP");
    EXPECT_EQ(helpDefinition.helpKey, key::F1);
    EXPECT_EQ(helpDefinition.textAttr, 0x03);
    EXPECT_EQ(helpDefinition.barAttr, 0x70);
    EXPECT_EQ(helpDefinition.stackTop, -1);
}

TEST_F(HelpStackTest, AttributesPassTheMonochromeMapping) {
    // The second start switches to monochrome before help is defined, as the attributes are mapped
    // by the time they are stored: 0x03 becomes 0x07, while 0x0F and 0x70 stay.
    headlessStart(true);
    define();
    EXPECT_EQ(helpDefinition.windowAttr, 0x0F);
    EXPECT_EQ(helpDefinition.textAttr, 0x07);
    EXPECT_EQ(helpDefinition.crossRefAttr, 0x0F);
    EXPECT_EQ(helpDefinition.barAttr, 0x70);
}

TEST_F(HelpStackTest, PushesAndPopsLastInFirstOut) {
    define();
    EXPECT_EQ(helpPushCategory(2), errOk);
    currentHelpCategory = 5;
    EXPECT_EQ(helpPushCurrent(), errOk);
    // Category 0 is pushed and popped like any other number; the stack does not filter it.
    currentHelpCategory = 0;
    EXPECT_EQ(helpPushCurrent(), errOk);
    // 9 is never pushed, so the 0 after the first pop can only come from the stack.
    currentHelpCategory = 9;

    EXPECT_EQ(helpPop(), errOk);
    EXPECT_EQ(currentHelpCategory, 0);
    EXPECT_EQ(helpPop(), errOk);
    EXPECT_EQ(currentHelpCategory, 5);
    EXPECT_EQ(helpPop(), errOk);
    EXPECT_EQ(currentHelpCategory, 2);

    EXPECT_EQ(helpPop(), errHelpStackEmpty);
    EXPECT_EQ(toolkitError, errHelpStackEmpty);
    EXPECT_EQ(currentHelpCategory, 2);
}

TEST_F(HelpStackTest, TheTwentyFirstPushIsRefusedAndChangesNothing) {
    define();
    for (std::int16_t i = 0; i < 20; ++i)
        ASSERT_EQ(helpPushCategory(static_cast<std::int16_t>(100 + i)), errOk);
    EXPECT_EQ(helpPushCategory(7), errHelpStackFull);
    currentHelpCategory = 8;
    EXPECT_EQ(helpPushCurrent(), errHelpStackFull);
    // Twenty pushes fill indexes 0 to 19 with 100 to 119. The pop below gives 119, so neither
    // refused push, 7 or 8, has overwritten the top.
    EXPECT_EQ(helpDefinition.stackTop, 19);
    EXPECT_EQ(helpPop(), errOk);
    EXPECT_EQ(currentHelpCategory, 119);
}

}  // namespace
