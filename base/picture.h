// The picture rules: which characters each picture character accepts and how
// typing converts a character's case. The form's fields, the file's check and
// --set share them, so that a value is taken alike wherever it is given.
#pragma once

#include <string>
#include <string_view>

// 1 when the picture character accepts the character, 0 when it does not, -1
// when pictureCharacter is not a picture character.
int pictureAccepts(char character, char pictureCharacter);

// A typed character after the picture character's and the field's case
// conversion; previous is the character before it in the field (a blank on
// the first position), which decides 'M'.
char convertTyped(char c, char pictureChar, char conversion, char previous);

// What a picture character lets one type, for messages: "a digit 0 to 9".
std::string_view pictureWants(char pictureChar);

// The text typed into a picture of input characters alone (one a position,
// no literals, as the settings' pictures are), as a field's typing leaves
// it: each character converted, the rest padded with blanks. Returns 0, or
// the 1-based position refused (the picture's length + 1 for a text too
// long); typed is set only on 0. A control byte is never typed.
int typeIntoPicture(std::string_view picture, char conversion, std::string_view text,
                    std::string& typed);
