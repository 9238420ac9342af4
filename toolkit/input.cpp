/*
 * Polls standard input together with an optional wake descriptor and feeds what it reads to the
 * key decoder, stamped with a monotonic time that the Esc delay is measured against. wait and
 * keysWaiting read through readSome, which empties the decoder at once while keys are being
 * dropped; discard reads by itself and leaves the rest of the burst to the decoder. learn replaces
 * the decoder and whatever it held, so it belongs before the first read.
 */
#include "toolkit/input.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <string_view>

#include "toolkit/keys.h"

std::uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

void InputPump::learn(std::uint8_t erase, const std::vector<std::pair<std::string, KeyCode>>& keys,
                      std::optional<std::uint64_t> escapeMs, unsigned speed) {
    decoder_ = KeyDecoder(erase);
    decoder_.setEscapeDelay(escapeMs ? *escapeMs : escapeDelay(speed));
    for (const auto& [bytes, code] : keys) decoder_.addSequence(bytes, code);
}

bool InputPump::readSome() {
    unsigned char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.feed(
            std::string_view(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)),
            monotonicMs());
        if (dropping_) drop();
        return true;
    }
    // EINTR and EAGAIN only mean that nothing came this time, so the caller may go on waiting.
    return !(n == 0 || (errno != EINTR && errno != EAGAIN));
}

void InputPump::drop() {
    while (decoder_.hasKey())
        if (decoder_.takeKey() == keyCtrl('L')) redrawAsked_ = true;
    decoder_.clear();
}

bool InputPump::wait(int timeoutMs, int wakeFd) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (ready == 0) {
        decoder_.checkTimeout(monotonicMs());
        if (dropping_) drop();
        return true;
    }
    // A wake alone or a failed poll counts as alive with nothing read. A hang-up still goes on to
    // read, whose result decides whether the terminal is gone.
    if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return true;
    return readSome();
}

bool InputPump::keysWaiting(bool& gone) {
    gone = false;
    if (decoder_.hasKey()) return true;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) return false;
    gone = !readSome();
    return decoder_.hasKey();
}

void InputPump::discard() {
    unsigned char buffer[4096];
    // At most 64 reads of 4096 bytes, so input that never pauses cannot hold the program here.
    for (int reads = 0; reads < 64; ++reads) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) break;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) break;
        decoder_.feed(
            std::string_view(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)),
            monotonicMs());
    }
    decoder_.discardBurst(monotonicMs());
}
