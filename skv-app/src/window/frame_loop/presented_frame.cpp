#include "frame_loop/presented_frame.h"

#include <imgui.h>

#include <cstring>
#include <type_traits>

namespace skv {

namespace {

// Everything a frame draws, field by field (padding left out), in one run
// of bytes that compares with memcmp.
class FrameBytes {
public:
    explicit FrameBytes(std::vector<std::uint8_t>& out) : out_(out) { out_.clear(); }

    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        raw(&v, sizeof v);
    }
    template <typename T>
    void values(const ImVector<T>& list) {
        value(list.Size);
        raw(list.Data, sizeof(T) * static_cast<std::size_t>(list.Size));
    }

private:
    void raw(const void* data, std::size_t size) {
        if (size == 0) return;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }
    std::vector<std::uint8_t>& out_;
};

void write_frame(const ImDrawData& data, std::uint64_t picture_changes, std::vector<std::uint8_t>& out) {
    FrameBytes bytes(out);
    bytes.value(picture_changes);
    bytes.value(data.DisplayPos);
    bytes.value(data.DisplaySize);
    bytes.value(data.FramebufferScale);
    bytes.value(data.CmdListsCount);
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        bytes.values(list.VtxBuffer);
        bytes.values(list.IdxBuffer);
        bytes.value(list.CmdBuffer.Size);
        for (const ImDrawCmd& command : list.CmdBuffer) {
            bytes.value(command.ClipRect);
            bytes.value(command.TextureId);
            bytes.value(command.VtxOffset);
            bytes.value(command.IdxOffset);
            bytes.value(command.ElemCount);
            bytes.value(command.UserCallback);
            bytes.value(command.UserCallbackData);
        }
    }
}

}  // namespace

bool PresentedFrame::must_present(const ImDrawData& data, std::uint64_t picture_changes) {
    write_frame(data, picture_changes, scratch_);
    const bool same = on_screen_ && scratch_.size() == presented_.size() &&
                      std::memcmp(scratch_.data(), presented_.data(), scratch_.size()) == 0;
    if (!same) {
        presented_.swap(scratch_);
        on_screen_ = true;
        agreed_ = false;
        return true;
    }
    agreed_ = true;
    return false;
}

}  // namespace skv
