#pragma once
// The companion addon's saved data, taken apart into one envelope per data
// type: a header (which type, its payload format, which companion and client
// wrote it and when) and the payload as a JSON value. Older saved layouts
// are turned into envelopes marked as legacy.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/companion_client.h"
#include "skv/core/json_fwd.h"
#include "skv/core/json_value.h"

namespace skv {

struct CompanionEnvelope {
    // "characters", "keyBindings", "cvarDefaults", "engineValues",
    // "encounterTimelines", or a newer type.
    std::string type;
    // The payload's format version; the companion writes 1.
    std::uint32_t schema = 0;
    std::optional<std::string> addon_version;
    std::optional<CompanionClient> client;
    std::optional<std::int64_t> recorded;
    JsonValue payload;
    // Set only on an envelope built from an older saved layout.
    bool legacy = false;

    bool operator==(const CompanionEnvelope&) const = default;
};

struct CompanionImport {
    // One line per saved entry that could not be read, in the order met.
    std::vector<std::string> errors;
    // By data type id, at most one envelope per type.
    std::map<std::string, CompanionEnvelope, std::less<>> envelopes;
};

// The payload format this build reads at most.
inline constexpr std::uint32_t kHighestPayloadSchema = 1;

// Takes the JSON forms of the saved globals SKV_CompanionDB and
// SKV_RecordedTimelinesDB (either may be absent). Never fails as a whole:
// an unreadable entry becomes a line of `errors`.
CompanionImport import_companion_envelope(const std::optional<JsonValue>& database,
                                          const std::optional<JsonValue>& timelines);

// A deep copy of saved data in which a non-finite float becomes null.
JsonValue convert_envelope_value(const JsonValue& value);

// The imported types that are none of the five this build reads, in order.
std::vector<std::string> unsupported_envelope_types(const CompanionImport& import);

}  // namespace skv
