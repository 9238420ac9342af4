// applyAssignments(): assignments typed into a record by the pictures and choices of
// the settings, and refused together when the file could not hold them.
#include "config/apply.h"

#include <algorithm>
#include <cstring>

#include "base/picture.h"
#include "base/printable.h"
#include "config/lines.h"

namespace {

// The field's content after the value is typed into it as the form would
// take it, or why it is refused.
std::string typed(const Setting& s, std::string_view value, std::string& content) {
    // A refused secret is never echoed, not even to the one who typed it.
    const std::string quoted = s.secret ? "the value" : said(value);
    std::string text(value);
    if (s.choices != nullptr) {
        const int choice = findChoice(s, value);
        if (choice < 0) return quoted + " is not one of " + choiceNames(*s.choices);
        // Typed as the pick-list types it.
        text = s.choices->items[static_cast<std::size_t>(choice)];
    } else if (std::string problem = valueProblem(s, value); !problem.empty()) {
        return quoted + " " + problem;
    }
    const int refused = typeIntoPicture(s.picture, s.conversion, text, content);
    // A number left blank is the file's check's to judge.
    if (refused == 0 && s.isNumber() && !trimmedRight(content).empty()) {
        if (std::string problem = numberProblem(s, trimmedRight(content)); !problem.empty())
            return quoted + " " + problem;
    }
    if (refused == 0) return {};
    if (static_cast<std::size_t>(refused) > s.width())
        return quoted + " is longer than " + std::to_string(s.width()) + " characters";
    return quoted + ": character " + std::to_string(refused) + " is not " +
           std::string(pictureWants(s.picture[refused - 1]));
}

bool isPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool isPortPart(const Setting& s) {
    return s.id == SettingId::PortAddress || s.id == SettingId::Irq;
}

// Why an assigned value does not read back from the file as it was given,
// with what would make it hold.
std::string droppedText(const Setting& s, const HostConfig& given, const HostConfig& back,
                        ChangeFrom from) {
    if (s.choices == nullptr) {
        if (std::string problem = valueProblem(s, shownValue(s, given)); !problem.empty())
            return std::string(s.name) + " " + problem;
    }
    switch (s.id) {
        case SettingId::RingCount:
            return "ring-count applies to Long Ring and Ring Back; the ring method is " +
                   shownValue(setting(SettingId::RingMethod), back);
        case SettingId::RingMethod:
            return std::string("Triggered Callback needs a callback number: ") +
                   (from == ChangeFrom::CommandLine ? "give callback= in the same call"
                                                    : "type one in the callback field");
        default:
            break;
    }
    if (s.secret) return std::string(s.name) + " would not read back as it was given";
    return std::string(s.name) + " would read back as " + said(shownValue(s, back));
}

}  // namespace

bool fileHolds(const Setting& s, const HostConfig& config) {
    return !isPortPart(s) || needsAddressAndIrq(config.commPort);
}

std::vector<Assignment> assignmentsBetween(const HostConfig& from, const HostConfig& to) {
    std::vector<Assignment> changes;
    for (const Setting& s : settings())
        if (fileHolds(s, to) && std::strcmp(s.value(from), s.value(to)) != 0)
            changes.push_back({&s, s.value(to)});
    return changes;
}

Applied applyAssignments(const HostConfig& record, const std::vector<Assignment>& assignments,
                         ChangeFrom from) {
    Applied result{record, {}};
    std::vector<Refusal>& refusals = result.refusals;
    bool portRefused = false;
    for (const Assignment& a : assignments) {
        const Setting& s = *a.setting;
        // A pick-list setting left blank (Ctrl-Y on the form) names its list.
        if (s.choices != nullptr && trimmedRight(a.value).empty()) {
            refusals.push_back(
                {&s, std::string(s.name) + " is blank; choose one of " + choiceNames(*s.choices)});
            portRefused = portRefused || s.id == SettingId::Port;
            continue;
        }
        // What the form cannot give but the file holds already (a rate beyond
        // the list, bytes of the host's code page in a line sent as it
        // stands) is the host's as it runs: given again (a drift check of the
        // host's own values), it stays, as in a field the form leaves alone.
        const bool formCannotGive =
            (s.id == SettingId::Rate && isRateBeyondList(trimmedRight(a.value))) ||
            (takesCodePage(s.id) && !isPrintableAscii(a.value));
        if (formCannotGive && trimmedRight(a.value) == shownValue(s, record)) continue;
        std::string content;
        if (std::string why = typed(s, a.value, content); !why.empty()) {
            refusals.push_back({&s, std::string(s.name) + ": " + why});
            portRefused = portRefused || s.id == SettingId::Port;
            continue;
        }
        std::memcpy(s.member(result.record), content.c_str(), content.size() + 1);
    }
    // The file holds no address or IRQ for COM1 and COM2: one asked for
    // there would be dropped without a word.
    if (!portRefused) {
        std::string port = shownValue(setting(SettingId::Port), result.record);
        if (!port.empty() && port.back() == ':') port.pop_back();
        for (const Assignment& a : assignments)
            if (!fileHolds(*a.setting, result.record) &&
                !shownValue(*a.setting, result.record).empty())
                refusals.push_back({a.setting, std::string(a.setting->name) +
                                                   " applies only to COM3 and COM4 (port is " +
                                                   port + ")"});
    }
    // What the file would not give back as it was given: a count after R, a
    // triggered callback without a number, a value cut at a blank.
    if (refusals.empty()) {
        HostConfig back = defaultHostConfig();
        parseConfigText(configFileText(result.record), back);
        for (const Setting& s : settings()) padToWidth(s, back);
        for (const Assignment& a : assignments) {
            const Setting& s = *a.setting;
            if (!fileHolds(s, result.record) || shownValue(s, result.record) == shownValue(s, back))
                continue;
            refusals.push_back({&s, droppedText(s, result.record, back, from)});
        }
    }
    // Never a file the host would misread, whether an assignment or the
    // record brought it.
    if (refusals.empty()) {
        for (ConfigProblem& p : checkConfigText(configFileText(result.record)))
            if (!p.note) refusals.push_back({nullptr, std::move(p.text), p.line});
    }
    for (Refusal& r : refusals)
        if (r.setting != nullptr) r.line = lineOfSetting(*r.setting);
    return result;
}
