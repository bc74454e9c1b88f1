#pragma once
// The JSON names and field tables of the records in recorded_calls.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include "skv/core/json_record.h"
#include "skv/core/recorded_calls.h"

namespace skv {

template <>
struct JsonKind<RecordedCalls> {
    static std::string expected() { return "a map"; }
    static JsonResult<RecordedCalls> read(JsonTextReader& reader) { return deserialize_recorded_calls(reader); }
    static JsonResult<RecordedCalls> read(const JsonValue& value) { return deserialize_recorded_calls(value); }
    // An object of objects of arrays, keys in byte order at both levels.
    static void write(JsonWriter& writer, const RecordedCalls& calls);
};

}  // namespace skv
