// The picture grammar: the elements a picture is made of and the shape of a
// whole picture (what each picture character accepts is base's). Pure: no
// window, form or screen.
#include <cstring>

#include "form/internal.h"

namespace {

// The widths of the records: positions and decimalPos in 8 bits.
constexpr int maxLength = 254;
// The length limit is one lower because decimalPos can be length + 1, which then reaches 255 at
// most.
constexpr int maxWidth = 255;

}  // namespace

int PictureElement::columns() const {
    switch (kind) {
        case ElementKind::Input:
        case ElementKind::Set:
        case ElementKind::Decimal:
            return 1;
        case ElementKind::Literal:
            return textLength;
        default:
            return 0;
    }
}

// At the terminator end stays equal to p, so a loop stepping by end must test for '\0' itself.
PictureElement pictureElement(const char* p) {
    PictureElement e;
    e.begin = p;
    e.end = p;
    const char c = *p;
    if (c == '\0') return e;
    e.end = p + 1;
    if (c == '"' || c == '\'' || c == '<' || c == '[') {
        const char close = c == '<' ? '>' : c == '[' ? ']' : c;
        const char* q = std::strchr(p + 1, close);
        if (q == nullptr) {
            // With no closing character, end stays one past the opener, so elementBefore still
            // advances.
            e.kind = ElementKind::Invalid;
            return e;
        }
        e.kind = (c == '<' || c == '[') ? ElementKind::Set : ElementKind::Literal;
        e.excluding = c == '[';
        e.text = p + 1;
        e.textLength = static_cast<int>(q - (p + 1));
        e.end = q + 1;
    } else if (c == ' ') {
        e.kind = ElementKind::Blank;
    } else if (c == '.') {
        e.kind = ElementKind::Decimal;
    } else if (pictureAccepts(' ', c) >= 0) {
        // Zero still counts as a picture character here, though elementAccepts takes it as a
        // refusal; only a negative result is invalid.
        e.kind = ElementKind::Input;
    } else {
        e.kind = ElementKind::Invalid;
    }
    return e;
}

// Walks from the start, since a quote read backwards could open or close a literal. Null when p is
// the picture's start.
const char* elementBefore(const char* picture, const char* p) {
    const char* last = nullptr;
    for (const char* q = picture; q < p && *q != '\0'; q = pictureElement(q).end) last = q;
    return last;
}

bool elementAccepts(const PictureElement& element, char c, bool blankPasses) {
    if (blankPasses && c == ' ') return true;
    if (element.kind == ElementKind::Set) {
        const bool listed =
            std::memchr(element.text, c, static_cast<std::size_t>(element.textLength)) != nullptr;
        // '<AB>' accepts A and '[AB]' refuses it; an empty '<>' accepts nothing, an empty '[]'
        // everything.
        return listed != element.excluding;
    }
    return pictureAccepts(c, *element.begin) > 0;
}

// A refused picture gives the default shape, which formTypeText recognises by its length of 0.
// '<AB>.<CD>' gives length 2, width 3 and decimalPos 2.
PictureShape parsePicture(const char* picture) {
    PictureShape shape;
    int length = 0, width = 0, decimalPos = 0, points = 0;
    for (const char* p = picture; *p != '\0';) {
        const PictureElement e = pictureElement(p);
        if (e.kind == ElementKind::Invalid) return {};
        if (e.kind == ElementKind::Decimal) {
            if (++points > 1) return {};
            // Counts input positions, not columns: the position of the first input after the
            // point.
            decimalPos = length + 1;
        }
        if (e.kind == ElementKind::Input || e.kind == ElementKind::Set) ++length;
        width += e.columns();
        if (length > maxLength || width > maxWidth) return {};
        p = e.end;
    }
    // Without a point, decimalPos lies just past the last input position.
    if (points == 0) decimalPos = length + 1;
    if (length == 0) return {};
    shape.length = static_cast<std::int16_t>(length);
    shape.width = static_cast<std::int16_t>(width);
    shape.decimalPos = static_cast<std::int16_t>(decimalPos);
    return shape;
}
