#include "skv/core/recorded_calls.h"

#include "skv/core/json_text_reader.h"
#include "skv/core/name_rules.h"
#include "skv/core/recorded_calls_json.h"

namespace skv {

namespace {

void drop_functions_without_answers(RecordedCalls& calls) {
    std::erase_if(calls.functions, [](const auto& entry) { return entry.second.empty(); });
}

JsonResult<RecordedCalls::ArgumentMap> read_argument_map(JsonTextReader& reader) {
    RecordedCalls::ArgumentMap arguments;
    SKV_TRY(reader.enter_container());
    reader.advance();
    for (bool first = true; SKV_TRY(reader.next_object_member(first)); first = false) {
        std::string key = SKV_TRY(reader.parse_string());
        SKV_TRY(reader.expect_colon());
        arguments.insert_or_assign(std::move(key), SKV_TRY(deserialize_lua_list(reader)));
    }
    reader.advance();
    reader.leave_container();
    return arguments;
}

}  // namespace

const RecordedReturns* RecordedCalls::find(std::string_view function, std::string_view argument_key) const {
    auto by_function = functions.find(function);
    if (by_function == functions.end()) return nullptr;
    auto by_key = by_function->second.find(argument_key);
    return by_key == by_function->second.end() ? nullptr : &by_key->second;
}

JsonResult<RecordedReturns> deserialize_lua_list(const JsonValue& value) {
    return lua_list_from_json(value);
}

JsonResult<RecordedReturns> deserialize_lua_list(JsonTextReader& reader) {
    JsonValue value = SKV_TRY(reader.read_value());
    return lua_list_from_json(value);
}

JsonResult<RecordedCalls> deserialize_recorded_calls(const JsonValue& value) {
    RecordedCalls calls;
    if (value.is_null()) return calls;
    if (!value.is_object()) return unexpected(json_invalid_type(json_found_text(value), "a map"));
    for (const JsonMember& function : value.as_object()) {
        RecordedCalls::ArgumentMap arguments;
        if (function.value.is_object()) {
            for (const JsonMember& argument : function.value.as_object()) {
                arguments.insert_or_assign(argument.key, SKV_TRY(deserialize_lua_list(argument.value)));
            }
        } else if (!function.value.is_null()) {
            return unexpected(json_invalid_type(json_found_text(function.value), "a map"));
        }
        calls.functions.insert_or_assign(function.key, std::move(arguments));
    }
    drop_functions_without_answers(calls);
    return calls;
}

JsonResult<RecordedCalls> deserialize_recorded_calls(JsonTextReader& reader) {
    RecordedCalls calls;
    if (SKV_TRY(json_detail::take_null(reader))) return calls;
    auto add = [](std::string name, JsonTextReader& member, void* out) -> JsonResult<void> {
        RecordedCalls::ArgumentMap arguments;
        if (!SKV_TRY(json_detail::take_null(member))) {
            std::optional<char> next = member.peek_after_whitespace();
            if (!next) return unexpected(member.error_eof("EOF while parsing a value"));
            if (*next != '{') return unexpected(member.invalid_type_here("a map"));
            arguments = SKV_TRY(read_argument_map(member));
        }
        // A name given twice keeps its later value, as every map does.
        static_cast<RecordedCalls*>(out)->functions.insert_or_assign(std::move(name), std::move(arguments));
        return {};
    };
    SKV_TRY(json_detail::read_members(reader, &calls, add));
    drop_functions_without_answers(calls);
    return calls;
}

void JsonKind<RecordedCalls>::write(JsonWriter& writer, const RecordedCalls& calls) {
    writer.begin_object();
    for (const auto& [function, arguments] : calls.functions) {
        writer.key(function);
        writer.begin_object();
        for (const auto& [argument_key, returns] : arguments) {
            writer.key(argument_key);
            writer.begin_array();
            for (const JsonValue& value : returns) writer.write_value(value);
            writer.end_array();
        }
        writer.end_object();
    }
    writer.end_object();
}

}  // namespace skv
