#include "skv/core/recorded_bindings.h"

#include "skv/core/json_text_reader.h"
#include "skv/core/recorded_bindings_json.h"

namespace skv {

JsonResult<KeyBindingsPayload> deserialize_key_bindings_payload(const JsonValue& value) {
    return read_json_value<KeyBindingsPayload>(value);
}

JsonResult<RecordedBindings> deserialize_recorded_bindings(const JsonValue& value) {
    return read_json_value<RecordedBindings>(value);
}

}  // namespace skv
