/*
 * Writes paint shapes into a toolkit draw list and copies stretches of such a list for drawing
 * again. The target queues the blend callback when made and the reset when dropped; in between,
 * each shape pushes its clip, writes its geometry and pops what it pushed. To keep a drawing, call
 * mark before the shapes and take after them, while the list still holds that frame's commands.
 * draw_into then replays the copy into a later list, moving its indices to wherever that list's
 * vertices have got to.
 */
#include "canvas/imgui_painter.h"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace skv {

namespace {

// The toolkit's indices are 16 bits wide: a mesh with more vertices is
// written triangle by triangle in slices that each fit.
constexpr std::size_t kMaxIndexedVertices = 65535;
// Each triangle gets three vertices of its own in a slice, so 21000 triangles make 63000 vertices,
// below the limit above.
constexpr std::size_t kTrianglesPerSlice = 21000;

ImU32 packed(Rgba8 color) { return IM_COL32(color[0], color[1], color[2], color[3]); }

// Id 0 stands for the toolkit's font atlas; any other id is the toolkit's texture id itself, cast
// without a lookup.
ImTextureID texture_of(TextureHandle handle) {
    if (handle.id == 0) return ImGui::GetIO().Fonts->TexID;
    return reinterpret_cast<ImTextureID>(handle.id);
}

// Ties a clip to a scope, so that each push on the list's clip stack is matched by a pop. The clip
// is intersected with the one already in force and can't widen it.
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
    // Queued in the list, not called here: it runs when the list is rendered, so it governs the
    // commands that come after it up to the reset.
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
        // Read after PrimReserve, which may start a new vertex offset and set the running index
        // back to 0, and before write_vertex, which advances it. With base 40, mesh index 2
        // becomes 42.
        const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
        for (std::uint32_t index : mesh.indices) list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + index));
        for (const PaintVertex& vertex : mesh.vertices) write_vertex(vertex);
    } else {
        const std::size_t triangles = mesh.indices.size() / 3;
        // 50000 triangles go out as slices of 21000, 21000 and 8000. Reserving per slice lets the
        // toolkit start a new vertex offset between them.
        for (std::size_t first = 0; first < triangles; first += kTrianglesPerSlice) {
            const std::size_t count = std::min(kTrianglesPerSlice, triangles - first);
            list_.PrimReserve(static_cast<int>(count * 3), static_cast<int>(count * 3));
            for (std::size_t i = first * 3; i < (first + count) * 3; ++i) {
                // Names the vertex that write_vertex adds next, so the index must be written
                // first. Vertices shared between triangles are written once for each use.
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

int KeptDrawing::mark(const ImDrawList& list) {
    // An empty last command takes the next shape's clip and texture: the
    // shapes start in it.
    const int size = list.CmdBuffer.Size;
    if (size > 0) {
        const ImDrawCmd& last = list.CmdBuffer[size - 1];
        // A callback command has no elements either, so the count alone wouldn't tell it from an
        // empty one. With five commands the mark is 4 when the last is empty, else 5.
        if (last.ElemCount == 0 && last.UserCallback == nullptr) return size - 1;
    }
    return size;
}

std::optional<KeptDrawing> KeptDrawing::take(const ImDrawList& list, int from, DrawCallback allowed_callback) {
    // The cast below and the memcpy in draw_into rely on both types having the same layout. This
    // compares sizes only, so the order of the fields must be kept in step as well.
    static_assert(sizeof(Vertex) == sizeof(ImDrawVert), "the toolkit's vertex is a position, a uv and a colour");
    KeptDrawing kept;
    for (int i = std::max(from, 0); i < list.CmdBuffer.Size; ++i) {
        const ImDrawCmd& command = list.CmdBuffer[i];
        Command copy;
        copy.clip[0] = command.ClipRect.x;
        copy.clip[1] = command.ClipRect.y;
        copy.clip[2] = command.ClipRect.z;
        copy.clip[3] = command.ClipRect.w;
        copy.texture = command.TextureId;
        if (command.UserCallback != nullptr) {
            if (command.UserCallback == ImDrawCallback_ResetRenderState) {
                // The reset is a marker value of the toolkit that the renderer recognises, not a
                // function to call, so it is kept as a flag.
                copy.reset = true;
            } else if (command.UserCallback == allowed_callback && command.UserCallbackData == nullptr) {
                copy.callback = allowed_callback;
            } else {
                // One callback that can't be repeated drops the whole copy. That includes the
                // allowed one when it carries user data, since draw_into passes null.
                return std::nullopt;
            }
            kept.commands_.push_back(copy);
            continue;
        }
        if (command.ElemCount == 0) continue;
        const unsigned end = command.IdxOffset + command.ElemCount;
        if (end > static_cast<unsigned>(list.IdxBuffer.Size)) return std::nullopt;
        // The vertices a command draws lie together: each shape writes its
        // own vertices and indices at once.
        unsigned low = UINT32_MAX, high = 0;
        // Finds the span of vertices the command uses. With a vertex offset of 100 and indices 5,
        // 6 and 7, low is 105 and high 107; three vertices are copied and the indices are kept as
        // 0, 1 and 2.
        for (unsigned k = command.IdxOffset; k < end; ++k) {
            const unsigned at = command.VtxOffset + list.IdxBuffer[static_cast<int>(k)];
            low = std::min(low, at);
            high = std::max(high, at);
        }
        // A span of 65536 vertices or more is refused, because indices counted from its first
        // vertex would no longer fit in 16 bits.
        if (high >= static_cast<unsigned>(list.VtxBuffer.Size) || high - low >= (1u << 16)) return std::nullopt;
        // Both starts are taken before the inserts below move the ends of the shared arrays.
        copy.first_vertex = static_cast<std::uint32_t>(kept.vertices_.size());
        copy.vertex_count = high - low + 1;
        copy.first_index = static_cast<std::uint32_t>(kept.indices_.size());
        copy.index_count = command.ElemCount;
        const auto* vertices = reinterpret_cast<const Vertex*>(list.VtxBuffer.Data);
        kept.vertices_.insert(kept.vertices_.end(), vertices + low, vertices + high + 1);
        for (unsigned k = command.IdxOffset; k < end; ++k) {
            kept.indices_.push_back(command.VtxOffset + list.IdxBuffer[static_cast<int>(k)] - low);
        }
        kept.commands_.push_back(copy);
    }
    return kept;
}

void KeptDrawing::draw_into(ImDrawList& list) const {
    for (const Command& command : commands_) {
        if (command.reset) {
            list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
            continue;
        }
        if (command.callback != nullptr) {
            list.AddCallback(command.callback, nullptr);
            continue;
        }
        // The kept rectangle is already the result of the clips in force when the shape was
        // painted, so it replaces the list's current clip instead of being intersected with it.
        list.PushClipRect(ImVec2(command.clip[0], command.clip[1]), ImVec2(command.clip[2], command.clip[3]), false);
        // Only the texture's id was kept, so the texture itself must still exist when the list is
        // rendered.
        list.PushTextureID(command.texture);
        list.PrimReserve(static_cast<int>(command.index_count), static_cast<int>(command.vertex_count));
        // The base has to be read after PrimReserve, which may reset the running index, and before
        // the copy advances it.
        const auto base = list._VtxCurrentIdx;
        std::memcpy(static_cast<void*>(list._VtxWritePtr), &vertices_[command.first_vertex],
                    command.vertex_count * sizeof(Vertex));
        // The memcpy bypasses PrimWriteVtx, which would move the write pointer and the running
        // index itself. Without these two steps the next shape would overwrite these vertices and
        // index the wrong ones.
        list._VtxWritePtr += command.vertex_count;
        list._VtxCurrentIdx += command.vertex_count;
        for (std::uint32_t k = 0; k < command.index_count; ++k) {
            *list._IdxWritePtr++ = static_cast<ImDrawIdx>(base + indices_[command.first_index + k]);
        }
        list.PopTextureID();
        list.PopClipRect();
    }
}

}  // namespace skv
