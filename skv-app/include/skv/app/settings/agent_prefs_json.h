#pragma once
// The record form of the agent choices kept in the settings and in saved chats.

#include <string_view>
#include <tuple>

#include "skv/app/settings/agent_prefs.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<ModelPick> {
    static constexpr std::string_view kName = "ModelPick";
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        return std::tuple{json_defaulted("model", &ModelPick::model), json_defaulted("effort", &ModelPick::effort)};
    }
};

}  // namespace skv
