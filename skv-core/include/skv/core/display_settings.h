#pragma once
// The simulated display: the screen's size in pixels and the UI scale. The
// settings file keeps it, and the world's display metrics start from it.

#include <cstdint>
#include <string_view>

namespace skv {

struct DisplaySettings {
    std::uint32_t physical_width = 1920;
    std::uint32_t physical_height = 1080;
    // 768 / 1080: the scale at which the UI is exactly as tall as the screen.
    float ui_scale = 768.0f / 1080.0f;

    bool operator==(const DisplaySettings&) const = default;
};

}  // namespace skv
