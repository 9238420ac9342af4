// The toolkit's error word, shared by every toolkit, form and help operation.
#pragma once

#include <cstdint>

// Every operation leaves its code here and, where it has a result, returns it too.
extern std::int16_t toolkitError;

enum : std::int16_t {
    errOk = 0,
    errEscape = 1,           // Esc ended the input
    errNoMemory = 2,         // also: a key binding could not be made
    errNoWindow = 4,         // no toolkit window is open
    errOutside = 5,          // position outside the window's inside, or a window with no inside
    errBadPicture = 6,       // form engine: invalid picture
    errNoFields = 7,         // form engine: the form has no fields
    errBadBorder = 9,        // unknown border type
    errMenuIncomplete = 15,  // menuGet on a definition that menuEnd did not complete
    errNoForm = 19,          // form engine: the active window has no form
    errHelpUndefined = 20,
    errHelpStackFull = 21,
    errHelpStackEmpty = 22,
    errNoInitialItem = 25,  // menuEnd: no item carries the initial tag
};

// The one way an operation reports: leaves the code in toolkitError and
// returns it, or returns the operation's own result (a handle, a tag, a
// character) where it has one.
inline int setToolkitError(int code) {
    toolkitError = static_cast<std::int16_t>(code);
    return code;
}
template <typename Result>
Result setToolkitError(int code, Result result) {
    toolkitError = static_cast<std::int16_t>(code);
    return result;
}
