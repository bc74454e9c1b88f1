#pragma once
// The key bindings that the companion addon records per character: every
// command of the client's binding list with its keys. The install's
// bindings-cache.wtf holds only the player's changes from the engine's
// default keys, so the simulated player's bindings start from a recording.
// Only read, never written.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_fwd.h"

namespace skv {

struct RecordedBindings {
    // The set in effect when recorded: 1 the account's bindings, 2 the
    // character's own; any other value in range is kept as read.
    std::uint8_t binding_set = 1;
    // When recorded, seconds of the Unix epoch; an absent time counts as 0
    // where recordings are compared by age.
    std::optional<std::int64_t> recorded;
    // Command to its keys, first key first, as the client gives them.
    std::map<std::string, std::vector<std::string>> bindings;

    bool operator==(const RecordedBindings&) const = default;
};

// Character key ("Name-Realm") to that character's recorded bindings.
struct KeyBindingsPayload {
    std::map<std::string, RecordedBindings> characters;

    bool operator==(const KeyBindingsPayload&) const = default;
};

JsonResult<KeyBindingsPayload> deserialize_key_bindings_payload(const JsonValue& value);
JsonResult<RecordedBindings> deserialize_recorded_bindings(const JsonValue& value);

}  // namespace skv
