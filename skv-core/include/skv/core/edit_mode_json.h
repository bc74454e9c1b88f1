/*
 * Describes an Edit Mode state as a tree: the state holds two layout lists, a layout its systems,
 * and a system its anchors and settings. The tables come innermost first, so a nested record's
 * specialization is already declared where an outer table names it. None sets kOmitAbsent, in line
 * with serialize_edit_mode_field, which writes absent values as null.
 */
#pragma once
// The JSON names and field tables of the records in edit_mode.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/edit_mode.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<EditModeAnchor> {
    static constexpr std::string_view kName = "EditModeAnchor";
    static auto fields() {
        // Both points are stored as their numeric codes, not as names: CENTER is 4.
        return std::tuple{json_required("point", &EditModeAnchor::point),
                          json_required("relative_to", &EditModeAnchor::relative_to),
                          json_required("relative_point", &EditModeAnchor::relative_point),
                          json_required("offset_x", &EditModeAnchor::offset_x),
                          json_required("offset_y", &EditModeAnchor::offset_y)};
    }
};

template <>
struct JsonFields<EditModeSetting> {
    static constexpr std::string_view kName = "EditModeSetting";
    static auto fields() {
        return std::tuple{json_required("setting", &EditModeSetting::setting),
                          json_required("value", &EditModeSetting::value)};
    }
};

template <>
struct JsonFields<EditModeSystemInfo> {
    static constexpr std::string_view kName = "EditModeSystemInfo";
    static auto fields() {
        // An absent system_index marks a system that exists once, while 1 is the first copy of a
        // repeated one, so 0 must not stand in for absence.
        return std::tuple{json_required("system", &EditModeSystemInfo::system),
                          json_defaulted("system_index", &EditModeSystemInfo::system_index),
                          json_required("is_in_default_position", &EditModeSystemInfo::is_in_default_position),
                          json_required("anchor", &EditModeSystemInfo::anchor),
                          json_defaulted("anchor2", &EditModeSystemInfo::anchor2),
                          json_required("settings", &EditModeSystemInfo::settings)};
    }
};

template <>
struct JsonFields<EditModeLayout> {
    static constexpr std::string_view kName = "EditModeLayout";
    static auto fields() {
        // An absent interface_style and a negative one compare unequal, so a conversion that swaps
        // them makes a reread layout differ from its source.
        return std::tuple{json_required("name", &EditModeLayout::name),
                          json_defaulted("interface_style", &EditModeLayout::interface_style),
                          json_required("systems", &EditModeLayout::systems)};
    }
};

template <>
struct JsonFields<EditModeState> {
    static constexpr std::string_view kName = "EditModeState";
    static auto fields() {
        // The entries of active_layouts depend on preset_layouts: with its initial value of 2 and
        // three account layouts, indexes 3 to 5 are account layouts and 6 is the first character
        // layout.
        return std::tuple{json_required("account_settings", &EditModeState::account_settings),
                          json_required("account_layouts", &EditModeState::account_layouts),
                          json_required("character_layouts", &EditModeState::character_layouts),
                          json_required("active_layouts", &EditModeState::active_layouts),
                          json_defaulted("spec", &EditModeState::spec),
                          json_defaulted("sources", &EditModeState::sources),
                          json_defaulted("preset_layouts", &EditModeState::preset_layouts)};
    }
};

}  // namespace skv
