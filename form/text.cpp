// A whole text typed into a picture, without a form: the typing rules of a
// field for callers that set values by other means.
#include "form/form.h"
#include "form/internal.h"
#include "toolkit/error.h"

int formTypeText(const char* picture, char conversion, std::string_view text, std::string& typed) {
    const PictureShape shape = parsePicture(picture);
    if (shape.length == 0) return setToolkitError(errBadPicture, -1);
    const auto length = static_cast<std::size_t>(shape.length);
    if (text.size() > length) return shape.length + 1;
    std::string result(length, ' ');
    std::size_t k = 0;
    for (const char* p = picture; *p != '\0' && k < text.size();) {
        const PictureElement element = pictureElement(p);
        p = element.end;
        if (element.kind != ElementKind::Input && element.kind != ElementKind::Set) continue;
        const auto u = static_cast<unsigned char>(text[k]);
        // The key reader delivers no such character to a field.
        if (u < 0x20 || u > 0x7E) return static_cast<int>(k + 1);
        const char pictureChar = element.kind == ElementKind::Input ? *element.begin : '\0';
        const char c = convertTyped(text[k], pictureChar, conversion, k == 0 ? ' ' : result[k - 1]);
        if (!elementAccepts(element, c, true)) return static_cast<int>(k + 1);
        result[k++] = c;
    }
    typed = std::move(result);
    return 0;
}
