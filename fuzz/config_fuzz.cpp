// The "qlconfig" parser and check on arbitrary file contents, and the writer
// on whatever the parser made of them.
#include <cstring>

#include "config/config.h"
#include "config/settings.h"
#include "fuzz/fuzzing.h"

namespace {

// Every member ends within its storage and holds no line feed: the reader
// cuts at the line end, and the form and the writer rely on the terminator.
void checkMembers() {
    const HostConfig& c = hostConfig;
    const auto ok = [](const char* member, std::size_t storage) {
        const std::size_t length = strnlen(member, storage);
        return length < storage && std::memchr(member, '\n', length) == nullptr;
    };
    FUZZ_CHECK(ok(c.modemInit, sizeof c.modemInit));
    FUZZ_CHECK(ok(c.commPort, sizeof c.commPort));
    FUZZ_CHECK(ok(c.portAddress, sizeof c.portAddress));
    FUZZ_CHECK(ok(c.irq, sizeof c.irq));
    FUZZ_CHECK(ok(c.baudRate, sizeof c.baudRate));
    FUZZ_CHECK(ok(c.autobaudMode, sizeof c.autobaudMode));
    FUZZ_CHECK(ok(c.answerText, sizeof c.answerText));
    FUZZ_CHECK(ok(c.systemPassword, sizeof c.systemPassword));
    FUZZ_CHECK(ok(c.ringMethod, sizeof c.ringMethod));
    FUZZ_CHECK(ok(c.ringCount, sizeof c.ringCount));
    FUZZ_CHECK(ok(c.callbackNumber, sizeof c.callbackNumber));
    FUZZ_CHECK(ok(c.dialMode, sizeof c.dialMode));
    FUZZ_CHECK(ok(c.programLine1, sizeof c.programLine1));
    FUZZ_CHECK(ok(c.programLine2, sizeof c.programLine2));
    FUZZ_CHECK(ok(c.trueRingDetect, sizeof c.trueRingDetect));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    resetHostConfig();
    parseConfigText(text, hostConfig);
    checkMembers();
    // The check must name a line of the file for every problem.
    for (const ConfigProblem& problem : checkConfigText(text)) {
        FUZZ_CHECK(problem.line >= 0 && !problem.text.empty());
    }

    // Whatever was read, the writer makes twelve DOS lines of it.
    const std::string written = configFileText(hostConfig);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] != '\n') continue;
        FUZZ_CHECK(i > 0 && written[i - 1] == '\r');
        ++lines;
    }
    FUZZ_CHECK(lines == 12);
    FUZZ_CHECK(written.back() == '\n');

    resetHostConfig();
    parseConfigText(written, hostConfig);
    checkMembers();
    return 0;
}
