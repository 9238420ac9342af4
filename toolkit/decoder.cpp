// The escape sequences of xterm, VT220, the Linux console, screen/tmux and
// rxvt, read by their grammar (CSI params final, SS3 final) rather than listed
// one by one, so that every modifier form and every unknown sequence ends
// where the terminal meant it to.
#include "toolkit/decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint8_t escByte = 0x1B;
constexpr std::string_view pasteStart = "\x1b[200~";
constexpr std::string_view pasteEnd = "\x1b[201~";
// A terminal's answers to a device status report: ready, and malfunction.
constexpr std::string_view statusAnswers[] = {"\x1b[0n", "\x1b[3n"};
// Longer than any key a terminal sends; past it the bytes are noise.
constexpr std::size_t longestSequence = 32;

// A key in its plain, Shift, Ctrl and Alt forms, as the PC BIOS gives them.
// Shift on the grey keys gives the plain code there too.
struct KeyForms {
    KeyCode plain, shift, ctrl, alt;
};

constexpr KeyForms upKey{key::Up, key::Up, 0x8D00, 0x9800};
constexpr KeyForms downKey{key::Down, key::Down, 0x9100, 0xA000};
constexpr KeyForms rightKey{key::Right, key::Right, key::CtrlRight, 0x9D00};
constexpr KeyForms leftKey{key::Left, key::Left, key::CtrlLeft, 0x9B00};
constexpr KeyForms homeKey{key::Home, key::Home, key::CtrlHome, 0x9700};
constexpr KeyForms endKey{key::End, key::End, key::CtrlEnd, 0x9F00};
constexpr KeyForms pgUpKey{key::PgUp, key::PgUp, 0x8400, 0x9900};
constexpr KeyForms pgDnKey{key::PgDn, key::PgDn, 0x7600, 0xA100};
constexpr KeyForms insKey{key::Ins, key::Ins, 0x9200, 0xA200};
constexpr KeyForms delKey{key::Del, key::Del, 0x9300, 0xA300};
constexpr KeyForms noKey{key::None, key::None, key::None, key::None};

constexpr KeyForms functionKey(int n) {  // F1 to F10
    const auto i = static_cast<KeyCode>((n - 1) << 8);
    return {static_cast<KeyCode>(key::F1 + i), static_cast<KeyCode>(0x5400 + i),
            static_cast<KeyCode>(0x5E00 + i), static_cast<KeyCode>(0x6800 + i)};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
KeyCode withModifier(const KeyForms& forms, int modifier) {
    const int bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & (2 | 8)) return forms.alt;
    if (bits & 4) return forms.ctrl;
    if (bits & 1) return forms.shift;
    return forms.plain;
}

// The keys named by a final letter, in CSI and SS3 alike.
KeyForms letterKey(char final) {
    switch (final) {
        case 'A':
            return upKey;
        case 'B':
            return downKey;
        case 'C':
            return rightKey;
        case 'D':
            return leftKey;
        case 'H':
            return homeKey;
        case 'F':
            return endKey;
        case 'P':
            return functionKey(1);
        case 'Q':
            return functionKey(2);
        case 'R':
            return functionKey(3);
        case 'S':
            return functionKey(4);
        default:
            return noKey;
    }
}

// The keys of CSI n ~ (VT220, Linux console, screen; 7 and 8 are rxvt's).
KeyForms numberedKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return homeKey;
        case 2:
            return insKey;
        case 3:
            return delKey;
        case 4:
        case 8:
            return endKey;
        case 5:
            return pgUpKey;
        case 6:
            return pgDnKey;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return functionKey(n - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return functionKey(n - 11);
        default:
            return noKey;
    }
}

// Numeric parameters; false for anything but digits and ';' (private
// markers, sub-parameters, intermediates), which no key uses.
bool parseParameters(std::string_view text, std::vector<int>& out) {
    out.clear();
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 9999) return false;
        } else if (c == ';') {
            out.push_back(value < 0 ? 1 : value);
            value = -1;
        } else {
            return false;
        }
    }
    if (value >= 0 || !out.empty()) out.push_back(value < 0 ? 1 : value);
    return true;
}

// The modifier of a letter-final sequence: CSI 1;5D, or the older CSI 5D
// and SS3 5D forms.
int letterModifier(const std::vector<int>& params) {
    if (params.size() >= 2) return params[1];
    if (params.size() == 1) return params[0];
    return 1;
}

// rxvt ends an arrow with a modifier in the arrow's letter in lower case: Shift
// after CSI, Ctrl after SS3.
bool isRxvtArrow(char final) {
    return final >= 'a' && final <= 'd';
}
KeyForms rxvtArrow(char final) {
    return letterKey(static_cast<char>(final - 'a' + 'A'));
}

KeyCode decodeCsi(std::string_view body, char final) {
    std::vector<int> params;
    if (!parseParameters(body, params)) return key::None;
    if (isRxvtArrow(final)) return rxvtArrow(final).shift;
    switch (final) {
        case 'Z':
            return key::ShiftTab;
        case '~':
        case '^':
        case '$':
        case '@': {
            if (params.empty()) return key::None;
            int modifier = params.size() >= 2 ? params[1] : 1;
            if (final == '^') modifier = 5;  // rxvt: Ctrl
            if (final == '$') modifier = 2;  // rxvt: Shift
            if (final == '@') modifier = 6;  // rxvt: Ctrl-Shift
            return withModifier(numberedKey(params[0]), modifier);
        }
        default:
            return withModifier(letterKey(final), letterModifier(params));
    }
}

KeyCode decodeSs3(std::string_view body, char final) {
    std::vector<int> params;
    if (!parseParameters(body, params)) return key::None;
    if (isRxvtArrow(final)) return rxvtArrow(final).ctrl;
    switch (final) {
        case 'M':
            return key::Enter;  // keypad Enter in application mode
        default:
            return withModifier(letterKey(final), letterModifier(params));
    }
}

// The button byte of a mouse report (SGR and X10 alike, less X10's 32): low
// two bits the button, 4 8 16 modifiers, 32 motion, 64 the wheel. Only
// presses of the three buttons and wheel steps are of use.
bool mouseAction(int b, MouseAction& action) {
    if (b & 32) return false;
    b &= ~(4 | 8 | 16);
    if (b >= 128) return false;  // buttons 8 and up
    const int button = b & 3;
    if (b & 64) {
        if (button > 1) return false;  // sideways wheel
        action = button == 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
        return true;
    }
    if (button == 3) return false;  // X10's release
    action = button == 0   ? MouseAction::Left
             : button == 1 ? MouseAction::Middle
                           : MouseAction::Right;
    return true;
}

// CSI < b ; x ; y M (a press) or m (a release, of no use).
bool decodeSgrMouse(std::string_view body, char final, MouseEvent& event) {
    std::vector<int> params;
    if (final != 'M' || !parseParameters(body, params) || params.size() != 3) return false;
    if (!mouseAction(params[0], event.action)) return false;
    event.column = params[1] - 1;
    event.row = params[2] - 1;
    return event.column >= 0 && event.row >= 0;
}

// CSI M b x y, each byte 32 more than its value.
bool decodeX10Mouse(std::string_view bytes, MouseEvent& event) {
    const int b = static_cast<std::uint8_t>(bytes[0]) - 32;
    const int x = static_cast<std::uint8_t>(bytes[1]) - 32;
    const int y = static_cast<std::uint8_t>(bytes[2]) - 32;
    if (b < 0 || x < 1 || y < 1 || !mouseAction(b, event.action)) return false;
    event.column = x - 1;
    event.row = y - 1;
    return true;
}

bool isStatusReport(std::string_view bytes) {
    return std::ranges::find(statusAnswers, bytes) != std::end(statusAnswers);
}

// A start of an answer that is no start of a key but Del's: from ESC [ 0.
bool startsStatusReport(std::string_view bytes) {
    return bytes.size() >= 3 && std::ranges::any_of(statusAnswers, [&](std::string_view answer) {
               return bytes.size() < answer.size() && answer.starts_with(bytes);
           });
}

// Continuation bytes that follow a UTF-8 lead byte.
int utf8Continuations(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;  // a stray continuation byte or an invalid lead: that byte alone
}

}  // namespace

std::uint64_t escapeDelay(unsigned bitsPerSecond) {
    // The longest key a terminal sends here (CSI 15;5~ and the like), ten
    // bits a byte on the line.
    constexpr std::uint64_t keyBytes = 8, bitsPerByte = 10;
    std::uint64_t ms = KeyDecoder::escapeTimeoutMs;
    if (bitsPerSecond > 0)
        ms = std::max(ms, (keyBytes * bitsPerByte * 1000 + bitsPerSecond - 1) / bitsPerSecond);
    return ms;
}

KeyDecoder::KeyDecoder(std::uint8_t erase) : erase_(erase == 0x08 ? 0x08 : 0x7F) {}

void KeyDecoder::addSequence(std::string_view bytes, KeyCode code) {
    // Some descriptions give a plain control byte (kdch1=\177); taking those
    // would turn Backspace into Del.
    if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != escByte) return;
    if (bytes.size() > longestSequence) return;
    extra_[std::string(bytes)] = code;
}

void KeyDecoder::feed(std::string_view bytes, std::uint64_t nowMs) {
    for (char c : bytes) feed(static_cast<std::uint8_t>(c), nowMs);
}

void KeyDecoder::feed(std::uint8_t byte, std::uint64_t nowMs) {
    checkTimeout(nowMs);
    if (discarding_) {
        if (nowMs > burstLastMs_ + burstGapMs)
            discarding_ = false;
        else
            burstLastMs_ = nowMs;
    }
    lastByteMs_ = nowMs;
    if (pasting_) return pasteByte(byte);
    if (utf8Left_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            --utf8Left_;
            return;
        }
        utf8Left_ = 0;  // a broken character: this byte starts afresh
    }
    if (pending_.empty()) {
        plainByte(byte);
    } else {
        escapeByte(byte);
    }
}

void KeyDecoder::plainByte(std::uint8_t byte) {
    if (byte == escByte) {
        pending_.assign(1, static_cast<char>(escByte));
        return;
    }
    if (byte >= 0x80) {
        utf8Left_ = utf8Continuations(byte);
        return;
    }
    if (byte == erase_) return emit(key::Backspace);
    switch (byte) {
        case 0x7F:
        case 0x08:
            return emit(key::CtrlBackspace);
        case 0x0D:
            return emit(key::Enter);
        case 0x0A:
            return emit(key::CtrlEnter);
        case 0x09:
            return emit(key::Tab);
        case 0x00:
            return emit(0x0300);  // Ctrl-@
        case 0x1C:
            return emit(0x2B1C);  // Ctrl-backslash
        case 0x1D:
            return emit(0x1B1D);  // Ctrl-]
        case 0x1E:
            return emit(0x071E);  // Ctrl-^
        case 0x1F:
            return emit(0x0C1F);  // Ctrl-_
        default:
            break;
    }
    if (byte < 0x20) return emit(keyCtrl(static_cast<char>('@' + byte)));
    emit(keyForChar(static_cast<char>(byte)));
}

void KeyDecoder::escapeByte(std::uint8_t byte) {
    const auto before = extra_.find(pending_);
    if (pending_.size() >= longestSequence) {
        // Noise, not a key: keep reading to its end, but as a sequence that
        // decodes to nothing ('=' is a private marker no report uses).
        pending_.resize(3);
        pending_[2] = '=';
    }
    pending_ += static_cast<char>(byte);

    const auto exact = extra_.find(pending_);
    const auto next = extra_.upper_bound(pending_);
    const bool longer = next != extra_.end() && next->first.starts_with(pending_);
    if (exact != extra_.end() && !longer) {
        settleInterrupted(false);
        pending_.clear();
        return emit(exact->second);
    }
    if (longer) return;
    if (before != extra_.end()) {
        // A terminfo sequence that could have gone on, but did not.
        settleInterrupted(false);
        pending_.clear();
        emit(before->second);
        return plainByte(byte);
    }

    switch (progress()) {
        case Progress::Incomplete:
            return;
        case Progress::Complete:
            return finishSequence();
        case Progress::Broken:
            settleInterrupted(false);
            if (byte == escByte) {
                // The terminal may have put an answer inside a key: what came
                // so far waits until the new sequence is known (ESC ESC is two
                // Esc presses, unless the second begins an answer).
                pending_.pop_back();
                interrupted_ = std::move(pending_);
                pending_.assign(1, static_cast<char>(escByte));
                return;
            }
            // The sequence so far is dropped; the byte that broke it is read
            // as itself.
            pending_.clear();
            return plainByte(byte);
    }
}

KeyDecoder::Progress KeyDecoder::progress() const {
    const std::size_t n = pending_.size();
    const auto last = static_cast<std::uint8_t>(pending_.back());
    if (n == 2) {
        if (last == '[' || last == 'O') return Progress::Incomplete;
        if (last == escByte) return Progress::Broken;
        return Progress::Complete;  // Alt with a key
    }
    if (pending_[1] == '[') {
        // An X10 mouse report: three bytes of any value after CSI M.
        if (pending_[2] == 'M') return n < 6 ? Progress::Incomplete : Progress::Complete;
        if (n == 3 && last == '[') return Progress::Incomplete;  // Linux console F1-F5
        if (n == 4 && pending_[2] == '[')
            return last >= 0x20 && last <= 0x7E ? Progress::Complete : Progress::Broken;
        if (last == '$') return Progress::Complete;  // rxvt's Shift suffix
        if (last >= 0x20 && last <= 0x3F) return Progress::Incomplete;
        if (last >= 0x40 && last <= 0x7E) return Progress::Complete;
        return Progress::Broken;
    }
    // SS3: a final byte, after the modifier digits some terminals put first.
    if ((last >= '0' && last <= '9') || last == ';') return Progress::Incomplete;
    if (last >= 0x20 && last <= 0x7E) return Progress::Complete;
    return Progress::Broken;
}

void KeyDecoder::settleInterrupted(bool byAnswer) {
    if (interrupted_.empty()) return;
    std::string was = std::move(interrupted_);
    interrupted_.clear();
    if (byAnswer) {
        pending_ = std::move(was);  // the key goes on where it was
    } else if (was.size() == 1) {
        emit(key::Esc);
    }
}

void KeyDecoder::finishSequence() {
    const std::string sequence = std::move(pending_);
    pending_.clear();
    if (isStatusReport(sequence)) {
        ++statusReports_;
        return settleInterrupted(true);
    }
    settleInterrupted(false);
    if (sequence == pasteStart) {
        pasting_ = true;
        pasteText_.clear();
        pasteEscape_.clear();
        return;
    }
    MouseEvent event;
    if (sequence.size() >= 6 && sequence[1] == '[' && sequence[2] == 'M') {
        if (decodeX10Mouse(std::string_view(sequence).substr(3), event)) emitMouse(event);
        return;
    }
    if (sequence.size() >= 4 && sequence[1] == '[' && sequence[2] == '<') {
        const std::string_view body = std::string_view(sequence).substr(3, sequence.size() - 4);
        if (decodeSgrMouse(body, sequence.back(), event)) emitMouse(event);
        return;
    }
    const KeyCode code = sequenceKey(sequence);
    if (code != key::None) emit(code);
}

// Inside a paste every byte is text until the end marker, but for an
// answer; a marker that breaks off halfway was text too.
void KeyDecoder::pasteByte(std::uint8_t byte) {
    if (pasteEscape_.empty() && byte != escByte) return pasteChar(static_cast<char>(byte));
    pasteEscape_ += static_cast<char>(byte);
    if (pasteEscape_ == pasteEnd) return endPaste();
    if (isStatusReport(pasteEscape_)) {
        ++statusReports_;
        pasteEscape_.clear();
        return;
    }
    if (pasteEnd.starts_with(pasteEscape_) || startsStatusReport(pasteEscape_)) return;
    std::string text = std::move(pasteEscape_);
    pasteEscape_.clear();
    if (text.size() > 1 && text.back() == static_cast<char>(escByte)) {
        text.pop_back();
        pasteEscape_.assign(1, static_cast<char>(escByte));
    }
    for (char c : text) pasteChar(c);
}

// Only printable ASCII is kept: line breaks, control bytes and UTF-8 (every
// byte of it is 0x80 or more) are dropped.
void KeyDecoder::pasteChar(char c) {
    if (c < 0x20 || c > 0x7E || pasteText_.size() >= pasteLimit) return;
    pasteText_ += c;
}

void KeyDecoder::endPaste() {
    pasting_ = false;
    pasteEscape_.clear();
    std::string text = std::move(pasteText_);
    pasteText_.clear();
    if (text.empty() || discarding_) return;
    keys_.push_back(key::Paste);
    pastes_.push_back(std::move(text));
}

KeyCode KeyDecoder::sequenceKey(std::string_view sequence) {
    const std::size_t n = sequence.size();
    const auto second = static_cast<std::uint8_t>(sequence[1]);
    if (n == 2) {
        if (second == 0x7F || second == 0x08) return key::CtrlBackspace;  // Alt-Backspace
        if (second >= 0x80) utf8Left_ = utf8Continuations(second);
        return key::None;  // other Alt keys have no use here
    }
    const char final = sequence.back();
    const std::string_view body = sequence.substr(2, n - 3);
    if (second == '[' && sequence[2] == '[' && n == 4) {
        return final >= 'A' && final <= 'E' ? functionKey(final - 'A' + 1).plain : key::None;
    }
    return second == '[' ? decodeCsi(body, final) : decodeSs3(body, final);
}

int KeyDecoder::timeoutIn(std::uint64_t nowMs) const {
    if (pending_.empty() && !pasting_) return -1;
    const std::uint64_t due = lastByteMs_ + (pasting_ ? pasteTimeoutMs : escapeMs_);
    return nowMs >= due ? 0 : static_cast<int>(due - nowMs);
}

void KeyDecoder::checkTimeout(std::uint64_t nowMs) {
    if (pasting_) {
        if (nowMs >= lastByteMs_ + pasteTimeoutMs) endPaste();
        return;
    }
    if (pending_.empty() || nowMs < lastByteMs_ + escapeMs_) return;
    settleInterrupted(false);
    const auto exact = extra_.find(pending_);
    const bool lone = pending_.size() == 1;
    pending_.clear();
    if (lone) return emit(key::Esc);
    if (exact != extra_.end()) return emit(exact->second);
    // Anything else that stopped halfway is dropped whole.
}

KeyCode KeyDecoder::takeKey() {
    if (keys_.empty()) return key::None;
    const KeyCode code = keys_.front();
    keys_.pop_front();
    if (code == key::Mouse) {
        mouse_ = mice_.front();
        mice_.pop_front();
    } else if (code == key::Paste) {
        paste_ = std::move(pastes_.front());
        pastes_.pop_front();
    }
    return code;
}

void KeyDecoder::clear() {
    keys_.clear();
    mice_.clear();
    pastes_.clear();
    if (!startsStatusReport(pending_)) pending_.clear();
    interrupted_.clear();
    pasteText_.clear();
    utf8Left_ = 0;
}

void KeyDecoder::discardBurst(std::uint64_t nowMs) {
    // With nothing waiting there is no burst to go on with.
    const bool waiting = !keys_.empty() || !pending_.empty() || utf8Left_ > 0 || pasting_;
    clear();
    discarding_ = waiting || (discarding_ && nowMs <= burstLastMs_ + burstGapMs);
    burstLastMs_ = nowMs;
}

void KeyDecoder::emit(KeyCode code) {
    if (!discarding_) keys_.push_back(code);
}

void KeyDecoder::emitMouse(const MouseEvent& event) {
    if (discarding_) return;
    keys_.push_back(key::Mouse);
    mice_.push_back(event);
}
