// What the program chose for the terminal before it starts: made once from
// the command line and the environment by the program, handed to videoInit,
// which gives it to the backend as it starts. Below the program nothing reads
// the environment for these.
#pragma once

#include <cstdint>
#include <optional>

// A feature the program may force on or off, or leave to the terminal's
// description.
enum class Feature { Described, On, Off };

struct StartupChoices {
    bool mouse = true;                  // mouse reporting, where the terminal offers it
    bool screenReader = false;          // the cursor on the focus, no line drawing, no shadows
    bool monochrome = false;            // normal, bold and reverse only, whatever the colours
    Feature sync = Feature::Described;  // each frame as one synchronized update
    Feature pace = Feature::Described;  // frames paced by the terminal's answer
    // After an Esc byte, how long until it is the Esc key; unset, the
    // default for the line's speed.
    std::optional<std::uint64_t> escapeDelayMs = std::nullopt;

    bool operator==(const StartupChoices&) const = default;
};
