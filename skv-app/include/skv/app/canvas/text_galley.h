#pragma once
// A laid-out text ready to paint, and the callback that places one on the
// game screen, turned about a pivot when its font string is rotated.

#include <cmath>
#include <optional>
#include <vector>

#include "skv/app/canvas/painter.h"

namespace skv {

// One run of glyphs in one font and colour; positions relative to the
// text's top-left.
struct GalleySection {
    Mesh glyphs;
    // None: the colour the text is painted with.
    std::optional<Rgba8> color;
};

struct TextGalley {
    std::vector<GalleySection> sections;
};

// Captures the text's rotation angle (radians), the painter and the pivot.
class TextGalleyAdder {
public:
    TextGalleyAdder(const Painter& painter, float angle, PaintPoint pivot)
        : painter_(painter), angle_(angle), pivot_(pivot), cos_(std::cos(angle)), sin_(std::sin(angle)) {}

    // color is the fallback of sections without their own; with tint it
    // replaces theirs too. Unrotated, an empty text adds nothing.
    void operator()(PaintPoint position, const TextGalley& galley, Rgba8 color, bool tint) const;

private:
    PaintPoint turned(PaintPoint offset) const;

    Painter painter_;
    float angle_;
    PaintPoint pivot_;
    float cos_;
    float sin_;
};

inline TextGalleyAdder add_text_galley(const Painter& painter, float angle, PaintPoint pivot) {
    return TextGalleyAdder(painter, angle, pivot);
}

}  // namespace skv
