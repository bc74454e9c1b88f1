#pragma once
// The JSON names and field tables of the records in display_settings.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/display_settings.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<DisplaySettings> {
    static constexpr std::string_view kName = "DisplaySettings";
    static auto fields() {
        return std::tuple{json_required("physical_width", &DisplaySettings::physical_width),
                          json_required("physical_height", &DisplaySettings::physical_height),
                          json_required("ui_scale", &DisplaySettings::ui_scale)};
    }
};

}  // namespace skv
