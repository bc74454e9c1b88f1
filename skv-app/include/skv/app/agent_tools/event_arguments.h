#pragma once
// The arguments an agent gives an event: scalars that Lua can hold, handed to
// the world as values and shown in the dev log as Lua literals.

#include <string>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

struct EventArguments {
    std::vector<JsonValue> values;
    // The literals joined with ", "; empty for none.
    std::string text;
};

// A scalar as the dev log shows it, a Lua literal; an array or an object is
// refused, and so is a number Lua can't hold.
Result<std::string, std::string> event_argument_text(const JsonValue& value);

// The payload's values, with -0 as 0 as its text shows it, and their text.
Result<EventArguments, std::string> event_arguments(const JsonArray& payload);

}  // namespace skv
