// The screen's colours by role: one PC text attribute each (background in
// bits 4 to 6, foreground in bits 0 to 3), as every window of the editor
// draws them. The monochrome mapping of the toolkit applies to all alike.
#pragma once

#include <cstdint>

namespace palette {

inline constexpr std::uint8_t formBorder = 0x1F;     // the form window's double border
inline constexpr std::uint8_t formText = 0x17;       // its inside and labels
inline constexpr std::uint8_t field = 0x1B;          // fields and the port summary
inline constexpr std::uint8_t title = 0x1E;          // the form's title and key line
inline constexpr std::uint8_t editing = 0x71;        // the field being edited, a pick-list's bar
inline constexpr std::uint8_t writing = 0x1C;        // the writing and lock-wait message
inline constexpr std::uint8_t popup = 0x57;          // pick-lists and the port dialog
inline constexpr std::uint8_t question = 0x3F;       // the confirmation and replace questions
inline constexpr std::uint8_t answer = 0x3E;         // their proposed answer
inline constexpr std::uint8_t notice = 0x4F;         // the missing-file notice and messages
inline constexpr std::uint8_t noticeKey = 0x47;      // their border and "Press a key" line
inline constexpr std::uint8_t shadow = 0x07;         // a pop-up's shadow
inline constexpr std::uint8_t helpWindow = 0x0F;     // the help window
inline constexpr std::uint8_t helpText = 0x03;       // help text and messages
inline constexpr std::uint8_t helpReference = 0x0F;  // a cross-reference
inline constexpr std::uint8_t helpBar = 0x70;        // the bar on a cross-reference

}  // namespace palette
