// A change of settings, checked together: what the command line's --set and
// the form's completion both ask before anything is written.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings.h"

struct Assignment {
    const Setting* setting;
    // As given: typed into the setting's picture, a choice named by its text.
    std::string value;
};

struct Refusal {
    // The assignment refused, or null for the file the record would make.
    const Setting* setting = nullptr;
    // For an assignment the whole message, naming the setting; for the file
    // the check's problem.
    std::string text;
    // The file's line the refusal is about: the assigned setting's, or the
    // problem's (0 for the file as a whole).
    int line = 0;
};

// Who asked: a refusal's advice names what each can do.
enum class ChangeFrom { CommandLine, Form };

struct Applied {
    // The record with the assignments in it, as their fields would hold
    // them; to be written only when nothing is refused.
    HostConfig record;
    // Why it must not be written; empty when it may.
    std::vector<Refusal> refusals;
};

// The record with the assignments typed in as the form types them, and what
// keeps it from being written: a value its field or the host refuses, a
// value the file cannot hold beside the others (no value is dropped in
// silence: each must read back, as --get reads it, as it was given, or the
// refusal says what would make it hold, "ring-count applies to Long Ring and
// Ring Back; the ring method is Regular"), or a file the host would misread.
// A value the form cannot type that the record holds already (a rate beyond
// the pick-list, a byte of the host's code page), given again as it holds
// it, stays as it is. All or nothing: refused, no assignment is meant to be
// written.
// Pure: no file is read or written.
Applied applyAssignments(const HostConfig& record, const std::vector<Assignment>& assignments,
                         ChangeFrom from = ChangeFrom::CommandLine);

// Whether the file made of the record holds the setting: the address and
// IRQ only with a port that carries them.
bool fileHolds(const Setting& s, const HostConfig& config);

// What the form changed: each setting the file holds whose value in `to`
// differs from `from`, given as `to` holds it.
std::vector<Assignment> assignmentsBetween(const HostConfig& from, const HostConfig& to);
