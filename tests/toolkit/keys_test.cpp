// The key reader: codes, the stuffed-key queue, bindings and the headless keyboard.
#include "toolkit/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/headless.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

namespace {

// Runs the key reader against a scripted keyboard: tests bind keys, stuff the queue or list script
// keys, then compare what readKey returns. A stuffed key is returned as it is, while a scripted
// one may first run a binding. The fixture restarts the headless state and zeroes the shared call
// counter before each of its tests, so no binding, queued key or count carries over. The tests of
// codes and names need none of that state.
TEST(KeyCodes, ForCharGivesUsScanCodes) {
    struct Case {
        char c;
        KeyCode code;
    };
    // The high byte is the scan code and the low byte the character: 'a' is 0x1E61 and 'A' is
    // 0x1E41, one key with two characters. '\r' and 0x7F have a zero high byte, so the loop below
    // stops at 0x7E.
    const Case cases[] = {
        {' ', 0x3920},  {'.', 0x342E}, {'>', 0x343E},  {'a', 0x1E61},    {'A', 0x1E41},
        {'z', 0x2C7A},  {'m', 0x326D}, {'1', 0x0231},  {'!', 0x0221},    {'9', 0x0A39},
        {'0', 0x0B30},  {')', 0x0B29}, {'-', 0x0C2D},  {'_', 0x0C5F},    {'=', 0x0D3D},
        {'+', 0x0D2B},  {'[', 0x1A5B}, {'}', 0x1B7D},  {';', 0x273B},    {':', 0x273A},
        {'\'', 0x2827}, {'"', 0x2822}, {'`', 0x2960},  {'~', 0x297E},    {'\\', 0x2B5C},
        {'|', 0x2B7C},  {',', 0x332C}, {'/', 0x352F},  {'?', 0x353F},    {'@', 0x0340},
        {'^', 0x075E},  {'*', 0x092A}, {'\r', 0x000D}, {'\x7F', 0x007F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyForChar(c.c), c.code) << "character 0x" << std::hex << int(c.c);
    }
    // Every printable character has a scan code.
    for (int c = 0x20; c <= 0x7E; ++c) EXPECT_NE(keyForChar(static_cast<char>(c)) >> 8, 0) << c;
}

// Case does not matter to keyCtrl, and a digit gives key::None. A code that has no name comes out
// of keyName as hex.
TEST(KeyCodes, CtrlAndNames) {
    EXPECT_EQ(keyCtrl('r'), key::CtrlR);
    EXPECT_EQ(keyCtrl('T'), key::CtrlT);
    EXPECT_EQ(keyCtrl('u'), key::CtrlU);
    EXPECT_EQ(keyCtrl('Y'), key::CtrlY);
    EXPECT_EQ(keyCtrl('1'), key::None);
    EXPECT_EQ(keyName(key::F10), "F10");
    EXPECT_EQ(keyName(key::Enter), "Enter");
    EXPECT_EQ(keyName(keyForChar('a')), "'a'");
    EXPECT_EQ(keyName(key::CtrlU), "Ctrl-U");
    EXPECT_EQ(keyName(0x1234), "0x1234");
}

int calls = 0;
void count() {
    ++calls;
}

class KeyReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessStart();
        calls = 0;
    }
};

// The stuffed x and "9600 " come out before the script, although the script was filled first. Only
// the scripted x runs the hook and turns into Enter, hence one call. Reading past the end of the
// script throws instead of waiting.
TEST_F(KeyReaderTest, QueuedKeysComeFirstWithoutBindings) {
    const KeyCode x = keyForChar('x');
    setKeyHook(x, count, key::Enter);
    headlessKeys({x, key::F2});
    keyQueuePut(x);
    keyQueuePutString("9600 ");
    const std::vector<KeyCode> expected = {x,
                                           keyForChar('9'),
                                           keyForChar('6'),
                                           keyForChar('0'),
                                           keyForChar('0'),
                                           keyForChar(' '),
                                           key::Enter,
                                           key::F2};
    for (KeyCode want : expected) EXPECT_EQ(readKey(), want) << keyName(want);
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(readKey(), KeyScriptExhausted);
}

// The reader takes a typed Ctrl-L before it looks at the bindings, so the hook set here must never
// run.
TEST_F(KeyReaderTest, CtrlLTypedRedrawsAndIsNotRead) {
    const KeyCode ctrlL = keyCtrl('L');
    setKeyHook(ctrlL, count, key::Enter);
    headlessKeys({ctrlL, key::F2, ctrlL, ctrlL, key::F3});
    const int before = headlessShows();
    EXPECT_EQ(readKey(), key::F2);
    EXPECT_EQ(headlessRedraws(), 1);
    EXPECT_EQ(headlessShows(), before + 2) << "before the wait, and again after Ctrl-L";
    EXPECT_EQ(readKey(), key::F3);
    // The two Ctrl-L in a row each redraw, which brings the total from 1 to 3.
    EXPECT_EQ(headlessRedraws(), 3);
    EXPECT_EQ(calls, 0);
    // A program's own Ctrl-L, stuffed, is a key like any other.
    keyQueuePut(ctrlL);
    EXPECT_EQ(readKey(), ctrlL);
}

TEST_F(KeyReaderTest, QueueClearDropsQueuedKeys) {
    keyQueuePutString("abc");
    keyQueueClear();
    headlessKeys({key::F5});
    EXPECT_EQ(readKey(), key::F5);
}

// With key::None as the pass key, the hook runs and the reader goes on to the next key, so one
// readKey call uses up both F1 and returns Home.
TEST_F(KeyReaderTest, BindingWithoutPassKeyReadsOn) {
    setKeyHook(key::F1, count, key::None);
    headlessKeys({key::F1, key::F1, key::Home});
    EXPECT_EQ(readKey(), key::Home);
    EXPECT_EQ(calls, 2);
}

TEST_F(KeyReaderTest, UnbindingAndRebinding) {
    EXPECT_EQ(setKeyHook(key::Tab, nullptr, key::None), 0);  // unbound already: nothing
    setKeyHook(key::Tab, count, key::Esc);
    setKeyHook(key::Tab, count, key::Home);  // a second binding replaces the first
    headlessKeys({key::Tab});
    EXPECT_EQ(readKey(), key::Home);
    setKeyHook(key::Tab, nullptr, key::None);
    headlessKeys({key::Tab});
    EXPECT_EQ(readKey(), key::Tab);
    // One call in all: the replaced binding did not run beside the new one, and the unbound Tab
    // ran nothing.
    EXPECT_EQ(calls, 1);
}

void moveCursorAway() {
    gotoScreen(20, 70);
    hideCursor();
}

TEST_F(KeyReaderTest, CursorComesBackAfterABinding) {
    gotoScreen(5, 29);
    showBlockCursor();
    setKeyHook(key::F1, moveCursorAway, key::None);
    headlessKeys({key::F1});
    // This runs while the reader waits for the key after F1, so the cursor must be back before
    // that wait and not just when readKey returns.
    headlessCheck([] { EXPECT_EQ(headlessCursor().row, 5); });
    headlessKeys({key::Enter});
    EXPECT_EQ(readKey(), key::Enter);
    const CursorState cursor = headlessCursor();
    EXPECT_EQ(cursor.row, 5);
    EXPECT_EQ(cursor.column, 29);
    EXPECT_EQ(cursor.shape, CursorShape::Block);
}

// As the help window does: reads keys itself and changes the bindings it runs under.
std::vector<KeyCode> readInside;
void readsAndUnbinds() {
    readInside.push_back(readKey());
    setKeyHook(key::F2, nullptr, key::None);
}

// The hook's own readKey takes PgDn from the script, then removes the binding that is running. The
// reader has to cope with that change, and the second F2 then arrives as a plain key.
TEST_F(KeyReaderTest, BindingMayReadKeysAndChangeBindings) {
    readInside.clear();
    setKeyHook(key::F2, readsAndUnbinds, key::None);
    headlessKeys({key::F2, key::PgDn, key::F2});
    EXPECT_EQ(readKey(), key::F2);
    EXPECT_EQ(readInside, std::vector<KeyCode>{key::PgDn});
}

void stuffEscAndPgUp() {
    keyQueuePut(key::Esc);
    keyQueuePut(key::PgUp);
}

TEST_F(KeyReaderTest, KeysStuffedByABindingAreReadNext) {
    // The hook stuffs the very key it is bound to. If queued keys went through the bindings, the
    // second read would run it again and return Esc instead of PgUp.
    setKeyHook(key::PgUp, stuffEscAndPgUp, key::None);
    headlessKeys({key::PgUp});
    EXPECT_EQ(readKey(), key::Esc);
    EXPECT_EQ(readKey(), key::PgUp);  // from the queue: not bound again
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

// Setting aside leaves an empty list, so F1 reads as itself. Reinstating replaces the interim
// list: F10 is plain again and F1 calls count once more.
TEST_F(KeyReaderTest, BindingListSetAsideAndReinstated) {
    setKeyHook(key::F1, count, key::None);
    KeyBindings saved = keyBindingsSetAside();
    setKeyHook(key::F10, count, key::Esc);
    headlessKeys({key::F1, key::F10});
    EXPECT_EQ(readKey(), key::F1);
    EXPECT_EQ(readKey(), key::Esc);
    EXPECT_EQ(calls, 1);
    keyBindingsReinstate(std::move(saved));
    headlessKeys({key::F10, key::F1, key::Home});
    EXPECT_EQ(readKey(), key::F10);
    EXPECT_EQ(readKey(), key::Home);
    EXPECT_EQ(calls, 2);
}

// Type-ahead is read before the script. Discarding it drops End but must leave the scripted Enter.
TEST_F(KeyReaderTest, TypeAheadIsReadFirstAndDiscarded) {
    headlessKeys({key::Enter});
    headlessTypeAhead({key::Home, key::End});
    EXPECT_EQ(readKey(), key::Home);
    discardTypeahead();
    EXPECT_EQ(readKey(), key::Enter);
}

TEST_F(KeyReaderTest, PendingOutputIsShownBeforeTheWait) {
    int showsSeen = 0;
    headlessKeys({key::Enter});
    // The check runs in the second readKey, after the pending window has been shown and before
    // Enter is taken. Opening the window shows nothing by itself, so the count is just one higher.
    headlessCheck([&] { showsSeen = headlessShows(); });
    headlessKeys({key::Enter});
    readKey();
    const int afterFirst = headlessShows();
    ASSERT_NE(windowOpen(2, 2, 5, 10, BorderType::Single, 0x07, 0x07), 0);
    readKey();
    EXPECT_EQ(showsSeen, afterFirst + 1);
}

TEST_F(KeyReaderTest, DelaysShowTheScreenAndAddUp) {
    ASSERT_NE(windowOpen(2, 2, 5, 10, BorderType::Single, 0x07, 0x07), 0);
    const int before = headlessShows();
    delayMilliseconds(1000);
    delayMilliseconds(250);
    // The first delay shows the pending window; the second finds nothing new to show.
    EXPECT_EQ(headlessShows(), before + 1);
    EXPECT_EQ(headlessDelayed(), 1250u);
}

// Each state is moved off its default before the restart. F1 coming back at the end, with no call,
// shows that the stuffed Home and the binding are both gone.
TEST_F(KeyReaderTest, StartResetsEveryState) {
    setKeyHook(key::F1, count, key::None);
    keyQueuePut(key::Home);
    headlessKeys({key::End});
    escapeAllowed = false;
    useBiosOutput = true;
    ASSERT_NE(windowOpen(2, 2, 5, 10, BorderType::Single, 0x1F, 0x1F), 0);
    headlessStart();
    EXPECT_TRUE(escapeAllowed);
    EXPECT_FALSE(useBiosOutput);
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(headlessKeysLeft(), 0u);
    EXPECT_EQ(screenCell(2, 2), Cell{});
    headlessKeys({key::F1});
    EXPECT_EQ(readKey(), key::F1);
    EXPECT_EQ(calls, 0);
}

}  // namespace
