#pragma once
// The JSON names and field tables of the records in companion_envelope.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/companion_client_json.h"
#include "skv/core/companion_envelope.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<CompanionEnvelope> {
    static constexpr std::string_view kName = "CompanionEnvelope";
    static auto fields() {
        using E = CompanionEnvelope;
        return std::tuple{json_required("type", &E::type),
                          json_required("schema", &E::schema),
                          json_defaulted("addonVersion", &E::addon_version),
                          json_defaulted("client", &E::client),
                          json_defaulted("recorded", &E::recorded),
                          json_defaulted("payload", &E::payload),
                          json_defaulted("legacy", &E::legacy)};
    }
};

}  // namespace skv
