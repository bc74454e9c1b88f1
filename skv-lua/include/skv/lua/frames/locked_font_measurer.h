#pragma once
// The world's font cache as a layout pass's text measurer: the lock is
// taken for each measurement alone, never while Lua code runs.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "skv/frame_engine/font_store.h"
#include "skv/frame_engine/text_layout.h"
#include "skv/lua/world/world_store.h"

namespace skv::lua {

class LockedFontMeasurer final : public TextMeasurer {
public:
    explicit LockedFontMeasurer(RwStore<FontStore> fonts) : fonts_(std::move(fonts)) {}
    TextSize measure(std::string_view text, const TextStyle& style, std::optional<float> wrap_width) override {
        return fonts_.write([&](FontStore& store) { return store.measure_text_size(text, style, wrap_width); });
    }
    // The cache's own stamp: its answers are the ones this measurer gives,
    // so layout may keep what it measured for as long as the cache does.
    std::optional<std::uint64_t> answers_revision() const override {
        return fonts_.read([](const FontStore& store) { return store.answers_revision(); });
    }

private:
    RwStore<FontStore> fonts_;
};

}  // namespace skv::lua
