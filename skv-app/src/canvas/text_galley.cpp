#include "skv/app/canvas/text_galley.h"

namespace skv {

PaintPoint TextGalleyAdder::turned(PaintPoint d) const { return {d.x * cos_ - d.y * sin_, d.x * sin_ + d.y * cos_}; }

void TextGalleyAdder::operator()(PaintPoint position, const TextGalley& galley, Rgba8 color, bool tint) const {
    const bool rotated = angle_ != 0.0f;
    if (!rotated && galley.sections.empty()) return;
    PaintPoint origin = position;
    if (rotated) {
        const PaintPoint d = turned({position.x - pivot_.x, position.y - pivot_.y});
        origin = {pivot_.x + d.x, pivot_.y + d.y};
    }
    for (const GalleySection& section : galley.sections) {
        Mesh mesh = section.glyphs;
        const Rgba8 section_color = tint ? color : section.color.value_or(color);
        for (PaintVertex& vertex : mesh.vertices) {
            const PaintPoint offset = rotated ? turned(vertex.position) : vertex.position;
            vertex.position = {origin.x + offset.x, origin.y + offset.y};
            vertex.color = section_color;
        }
        painter_.add_mesh(std::move(mesh));
    }
}

}  // namespace skv
