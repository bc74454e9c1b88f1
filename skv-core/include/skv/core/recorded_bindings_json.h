#pragma once
// The JSON names and field tables of the records in recorded_bindings.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/json_record.h"
#include "skv/core/recorded_bindings.h"

namespace skv {

template <>
struct JsonFields<RecordedBindings> {
    static constexpr std::string_view kName = "RecordedBindings";
    static auto fields() {
        return std::tuple{json_defaulted("bindingSet", &RecordedBindings::binding_set),
                          json_defaulted("recorded", &RecordedBindings::recorded),
                          json_defaulted("bindings", &RecordedBindings::bindings).null_empty()};
    }
};

template <>
struct JsonFields<KeyBindingsPayload> {
    static constexpr std::string_view kName = "KeyBindingsPayload";
    static auto fields() {
        return std::tuple{json_defaulted("characters", &KeyBindingsPayload::characters).null_empty()};
    }
};

}  // namespace skv
