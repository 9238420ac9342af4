// Linked into every test binary: a check of a key script that the program
// never reached fails the test that wrote it, naming where it was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/headless.h"

namespace {

void failTest(const std::vector<std::string>& where) {
    std::string list;
    for (const std::string& w : where) list += " " + w;
    ADD_FAILURE() << "the key script ended with checks never run:" << list;
}

// Ends the last script of every test while the test is still the current one.
class ScriptEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { headlessEndScript(); }
};

const bool installed = [] {
    setUnreachedHandler(failTest);
    // End events go to the listeners last appended first: this one runs
    // before the printer, so the test's own line says FAILED.
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptEnd);
    return true;
}();

}  // namespace
