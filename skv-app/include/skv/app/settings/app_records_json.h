#pragma once
// The JSON names and field tables of the records in app_records.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/app/settings/app_records.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<Marker> {
    static constexpr std::string_view kName = "Marker";
    static auto fields() {
        return std::tuple{json_required("version", &Marker::version), json_required("files", &Marker::files)};
    }
};

template <>
struct JsonFields<Permission> {
    static constexpr std::string_view kName = "Permission";
    static auto fields() {
        return std::tuple{json_required("granted", &Permission::granted), json_required("at", &Permission::at),
                          json_required("version", &Permission::version)};
    }
};

template <>
struct JsonFields<SavedLoadout> {
    static constexpr std::string_view kName = "SavedLoadout";
    static auto fields() {
        return std::tuple{json_required("name", &SavedLoadout::name), json_required("addons", &SavedLoadout::addons)};
    }
};

template <>
struct JsonFields<CanvasView> {
    static constexpr std::string_view kName = "CanvasView";
    static auto fields() {
        return std::tuple{json_required("zoom", &CanvasView::zoom), json_required("pan_x", &CanvasView::pan_x),
                          json_required("pan_y", &CanvasView::pan_y)};
    }
};

}  // namespace skv
