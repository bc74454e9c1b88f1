#pragma once
// What the real client answered to API calls, recorded by the companion
// addon: per function name, per argument key, the list of returned values.
// The same map serves a recorded character's calls and the engine values'
// calls, read by the same rules from JSON values and from JSON text.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_fwd.h"
#include "skv/core/json_value.h"

namespace skv {

// One call's returns in order; null stands for a nil return.
using RecordedReturns = std::vector<JsonValue>;

struct RecordedCalls {
    using ArgumentMap = std::map<std::string, RecordedReturns, std::less<>>;

    // Function name ("GetNumClasses", "C_GameRules.IsGameRuleActive") to
    // argument key (the arguments' tostring texts joined by ",") to returns.
    // After reading, no function maps to an empty argument map.
    std::map<std::string, ArgumentMap, std::less<>> functions;

    const RecordedReturns* find(std::string_view function, std::string_view argument_key) const;
    bool has_function(std::string_view function) const { return functions.find(function) != functions.end(); }
    bool empty() const { return functions.empty(); }
    bool operator==(const RecordedCalls&) const = default;
};

// Reads a saved return list whole as a JSON value and turns it into the list
// the Lua call returned (lua_list_from_json), keeping nil returns that the
// saved count "n" accounts for.
JsonResult<RecordedReturns> deserialize_lua_list(const JsonValue& value);
JsonResult<RecordedReturns> deserialize_lua_list(JsonTextReader& reader);

// Null gives the empty map; a function whose value is null or an empty object
// is left out.
JsonResult<RecordedCalls> deserialize_recorded_calls(const JsonValue& value);
JsonResult<RecordedCalls> deserialize_recorded_calls(JsonTextReader& reader);

}  // namespace skv
