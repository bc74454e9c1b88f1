#include "canvas/imgui_painter.h"

#include <imgui.h>

namespace skv {

namespace {

// The toolkit's indices are 16 bits wide: a mesh with more vertices is
// written triangle by triangle in slices that each fit.
constexpr std::size_t kMaxIndexedVertices = 65535;
constexpr std::size_t kTrianglesPerSlice = 21000;

ImU32 packed(Rgba8 color) { return IM_COL32(color[0], color[1], color[2], color[3]); }

ImTextureID texture_of(TextureHandle handle) {
    if (handle.id == 0) return ImGui::GetIO().Fonts->TexID;
    return reinterpret_cast<ImTextureID>(handle.id);
}

class ClipScope {
public:
    ClipScope(ImDrawList& list, const PaintRect& clip) : list_(list) {
        list_.PushClipRect(ImVec2(clip.min_x, clip.min_y), ImVec2(clip.max_x, clip.max_y), true);
    }
    ~ClipScope() { list_.PopClipRect(); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    ImDrawList& list_;
};

}  // namespace

ImGuiPaintTarget::ImGuiPaintTarget(ImDrawList& list, DrawCallback premultiplied_blend) : list_(list) {
    list_.AddCallback(premultiplied_blend, nullptr);
}

ImGuiPaintTarget::~ImGuiPaintTarget() { list_.AddCallback(ImDrawCallback_ResetRenderState, nullptr); }

void ImGuiPaintTarget::add_mesh(Mesh&& mesh, const PaintRect& clip) {
    if (mesh.empty() || clip.is_empty()) return;
    const ClipScope clip_scope(list_, clip);
    list_.PushTextureID(texture_of(mesh.texture));
    // The default texture is the font atlas: every UV of a solid shape goes
    // to its white texel.
    const bool solid = mesh.texture.id == 0;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    auto write_vertex = [&](const PaintVertex& vertex) {
        const ImVec2 uv = solid ? white : ImVec2(vertex.uv.x, vertex.uv.y);
        list_.PrimWriteVtx(ImVec2(vertex.position.x, vertex.position.y), uv, packed(vertex.color));
    };
    if (mesh.vertices.size() <= kMaxIndexedVertices) {
        list_.PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
        const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
        for (std::uint32_t index : mesh.indices) list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + index));
        for (const PaintVertex& vertex : mesh.vertices) write_vertex(vertex);
    } else {
        const std::size_t triangles = mesh.indices.size() / 3;
        for (std::size_t first = 0; first < triangles; first += kTrianglesPerSlice) {
            const std::size_t count = std::min(kTrianglesPerSlice, triangles - first);
            list_.PrimReserve(static_cast<int>(count * 3), static_cast<int>(count * 3));
            for (std::size_t i = first * 3; i < (first + count) * 3; ++i) {
                list_.PrimWriteIdx(static_cast<ImDrawIdx>(list_._VtxCurrentIdx));
                write_vertex(mesh.vertices[mesh.indices[i]]);
            }
        }
    }
    list_.PopTextureID();
}

void ImGuiPaintTarget::fill_rect(const PaintRect& rect, Rgba8 color, const PaintRect& clip) {
    const ClipScope clip_scope(list_, clip);
    list_.AddRectFilled(ImVec2(rect.min_x, rect.min_y), ImVec2(rect.max_x, rect.max_y), packed(color));
}

void ImGuiPaintTarget::line_segment(PaintPoint from, PaintPoint to, float width, Rgba8 color, const PaintRect& clip) {
    const ClipScope clip_scope(list_, clip);
    list_.AddLine(ImVec2(from.x, from.y), ImVec2(to.x, to.y), packed(color), width);
}

}  // namespace skv
