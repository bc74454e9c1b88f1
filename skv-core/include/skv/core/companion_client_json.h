#pragma once
// The JSON names and field tables of the records in companion_client.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/companion_client.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<CompanionClient> {
    static constexpr std::string_view kName = "CompanionClient";
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        return std::tuple{json_defaulted("version", &CompanionClient::version),
                          json_defaulted("build", &CompanionClient::build),
                          json_defaulted("buildDate", &CompanionClient::build_date),
                          json_defaulted("interface", &CompanionClient::interface),
                          json_defaulted("target", &CompanionClient::target)};
    }
};

}  // namespace skv
