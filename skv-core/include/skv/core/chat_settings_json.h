/*
 * Pairs JSON keys with member pointers for one chat colour and one chat window, as specializations
 * that generic record code finds by type. The keys are literals independent of the C++ names, so
 * renaming a member leaves the JSON alone, while editing a key changes the format. A
 * specialization must be visible before its first use.
 */
#pragma once
// The JSON names and field tables of the records in chat_settings.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/chat_settings.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<ChatTypeColor> {
    static constexpr std::string_view kName = "ChatTypeColor";
    static auto fields() {
        // The rgb member is an array of three bytes in red, green, blue order, so pure red is 255,
        // 0, 0.
        return std::tuple{json_required("chat_type", &ChatTypeColor::chat_type),
                          json_required("rgb", &ChatTypeColor::rgb),
                          json_required("color_name_by_class", &ChatTypeColor::color_name_by_class)};
    }
};

template <>
struct JsonFields<ChatWindowSettings> {
    static constexpr std::string_view kName = "ChatWindowSettings";
    static auto fields() {
        // Only the two std::optional members are defaulted; docked is required even when it is 0,
        // which means undocked. zone_channels is 64 bits wide, so a consumer that holds JSON
        // numbers as doubles loses exactness above 2^53.
        return std::tuple{json_required("id", &ChatWindowSettings::id),
                          json_required("name", &ChatWindowSettings::name),
                          json_required("font_size", &ChatWindowSettings::font_size),
                          json_required("color", &ChatWindowSettings::color),
                          json_required("locked", &ChatWindowSettings::locked),
                          json_required("uninteractable", &ChatWindowSettings::uninteractable),
                          json_required("docked", &ChatWindowSettings::docked),
                          json_required("shown", &ChatWindowSettings::shown),
                          json_required("messages", &ChatWindowSettings::messages),
                          json_required("channels", &ChatWindowSettings::channels),
                          json_required("zone_channels", &ChatWindowSettings::zone_channels),
                          json_defaulted("saved_position", &ChatWindowSettings::saved_position),
                          json_defaulted("saved_dimensions", &ChatWindowSettings::saved_dimensions)};
    }
};

}  // namespace skv
