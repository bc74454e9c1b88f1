/*
 * Reads and writes records as JSON by way of tables of type-erased fields, taking input either
 * from a text reader or from an already parsed JsonValue. read_record chooses the object or array
 * form, and each field's own function then fills its part of the record through a void pointer.
 * The text functions share one reader that moves forward as they go, so each must leave it just
 * past what it read, and container entry and exit must pair up on success. Integers are
 * range-checked after parsing, and both kinds of input share those checks.
 */
#include "skv/core/json_record.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace skv {

namespace {

// Only the first character is judged here. A lone minus sign passes, and parse_number has to deal
// with what follows it.
bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

}  // namespace

JsonResult<std::string> JsonKind<std::string>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c != '"') return unexpected(reader.invalid_type_here(expected()));
    return reader.parse_string();
}

JsonResult<std::string> JsonKind<std::string>::read(const JsonValue& value) {
    if (!value.is_string()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return value.as_string();
}

JsonResult<bool> JsonKind<bool>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    // The first letter settles which word is meant, and the rest is left to parse_ident. Text that
    // starts with another letter is reported as a wrong type instead.
    if (*c == 't') {
        SKV_TRY(reader.parse_ident("true"));
        return true;
    }
    if (*c == 'f') {
        SKV_TRY(reader.parse_ident("false"));
        return false;
    }
    return unexpected(reader.invalid_type_here(expected()));
}

JsonResult<bool> JsonKind<bool>::read(const JsonValue& value) {
    if (!value.is_bool()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return value.as_bool();
}

JsonResult<double> JsonKind<double>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (!starts_number(*c)) return unexpected(reader.invalid_type_here(expected()));
    JsonNumber number = SKV_TRY(reader.parse_number());
    // The number may be held as unsigned, signed or double, and the visit converts whichever it
    // is. Integers beyond 2^53 can lose their last digits: 9007199254740993 becomes
    // 9007199254740992.
    return std::visit([](auto n) { return static_cast<double>(n); }, number);
}

JsonResult<double> JsonKind<double>::read(const JsonValue& value) {
    if (!value.is_number()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return value.as_number();
}

namespace {

float round_to_float(double value) {
    // Rounding to nearest: from the midpoint between the largest float and
    // 2^128 on, the value is out of range and becomes an infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    // Both range checks come before the cast, because casting a value beyond the range of float is
    // undefined in C++. So 1e39 becomes infinity here, while 1e-60 passes both checks and is
    // rounded to 0 by the cast.
    if (value >= kOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

JsonResult<float> JsonKind<float>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (!starts_number(*c)) return unexpected(reader.invalid_type_here(expected()));
    JsonNumber number = SKV_TRY(reader.parse_number());
    return round_to_float(std::visit([](auto n) { return static_cast<double>(n); }, number));
}

JsonResult<float> JsonKind<float>::read(const JsonValue& value) {
    if (!value.is_number()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return round_to_float(value.as_number());
}

namespace json_detail {

namespace {

// The number that begins here, or the type error for what else is there.
JsonResult<JsonNumber> read_number_for(JsonTextReader& reader, std::string_view name) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (!starts_number(*c)) return unexpected(reader.invalid_type_here(name));
    return reader.parse_number();
}

// The number can arrive in the unsigned or the signed alternative, so each has its own check. max
// is cast to unsigned for the first one and therefore must not be negative. With max 127, an
// unsigned 200 is refused before it could be cast. A number held as a double is a type error even
// when it is whole. fail gets the finished error and may rework it before it is returned.
template <class Fail>
JsonResult<std::int64_t> signed_in_range(const JsonNumber& number, std::int64_t min, std::int64_t max,
                                         std::string_view name, Fail&& fail) {
    if (const auto* u = std::get_if<std::uint64_t>(&number)) {
        if (*u > static_cast<std::uint64_t>(max)) return unexpected(fail(json_invalid_value(json_found_unsigned(*u), name)));
        return static_cast<std::int64_t>(*u);
    }
    if (const auto* i = std::get_if<std::int64_t>(&number)) {
        if (*i < min || *i > max) return unexpected(fail(json_invalid_value(json_found_integer(*i), name)));
        return *i;
    }
    return unexpected(fail(json_invalid_type(json_found_float(std::get<double>(number)), name)));
}

// A number in the signed alternative is refused without a look at its value, so this relies on
// non-negative integers arriving as unsigned. With max 255, an unsigned 256 and a signed -1 both
// end as invalid values.
template <class Fail>
JsonResult<std::uint64_t> unsigned_in_range(const JsonNumber& number, std::uint64_t max, std::string_view name,
                                            Fail&& fail) {
    if (const auto* u = std::get_if<std::uint64_t>(&number)) {
        if (*u > max) return unexpected(fail(json_invalid_value(json_found_unsigned(*u), name)));
        return *u;
    }
    if (const auto* i = std::get_if<std::int64_t>(&number)) {
        return unexpected(fail(json_invalid_value(json_found_integer(*i), name)));
    }
    return unexpected(fail(json_invalid_type(json_found_float(std::get<double>(number)), name)));
}

// Rebuilds the variant that the text parser yields, so that a parsed value goes through the same
// range checks as text. Empty means the value is not a number, which the callers turn into a type
// error.
std::optional<JsonNumber> number_of(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Unsigned: return JsonNumber{value.as_unsigned()};
        case JsonValue::Kind::Signed: return JsonNumber{value.as_signed()};
        case JsonValue::Kind::Float: return JsonNumber{value.as_float()};
        default: return std::nullopt;
    }
}

}  // namespace

JsonResult<std::int64_t> read_signed(JsonTextReader& reader, std::int64_t min, std::int64_t max,
                                     std::string_view name) {
    JsonNumber number = SKV_TRY(read_number_for(reader, name));
    // The number has already been consumed when its range is checked, so the message is handed to
    // error_after for the reader to build the final error. The JsonValue overload has no reader
    // and returns the error unchanged.
    return signed_in_range(number, min, max, name,
                           [&](JsonError e) { return reader.error_after(std::move(e.message)); });
}

JsonResult<std::int64_t> read_signed(const JsonValue& value, std::int64_t min, std::int64_t max,
                                     std::string_view name) {
    auto number = number_of(value);
    if (!number) return unexpected(json_invalid_type(json_found_text(value), name));
    return signed_in_range(*number, min, max, name, [](JsonError e) { return e; });
}

JsonResult<std::uint64_t> read_unsigned(JsonTextReader& reader, std::uint64_t max, std::string_view name) {
    JsonNumber number = SKV_TRY(read_number_for(reader, name));
    return unsigned_in_range(number, max, name, [&](JsonError e) { return reader.error_after(std::move(e.message)); });
}

JsonResult<std::uint64_t> read_unsigned(const JsonValue& value, std::uint64_t max, std::string_view name) {
    auto number = number_of(value);
    if (!number) return unexpected(json_invalid_type(json_found_text(value), name));
    return unsigned_in_range(*number, max, name, [](JsonError e) { return e; });
}

// False means no null begins here, and the caller can go on to read the real value. End of input
// also gives false, which leaves that error to the next read. Once an 'n' is seen the function is
// committed: the word must be null or the read fails.
JsonResult<bool> take_null(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c || *c != 'n') return false;
    SKV_TRY(reader.parse_ident("null"));
    return true;
}

// The position is the index of the first field left without an element, which equals the number of
// elements found. A record "Point" of 3 fields given one element yields "invalid length 1,
// expected struct Point with 3 elements".
JsonError invalid_length(std::size_t position, std::string_view record, std::size_t fields) {
    return JsonError{"invalid length " + std::to_string(position) + ", expected struct " + std::string(record) +
                     " with " + std::to_string(fields) + " elements"};
}

JsonError missing_field(std::string_view key) { return JsonError{"missing field `" + std::string(key) + "`"}; }

JsonError duplicate_field(std::string_view key) { return JsonError{"duplicate field `" + std::string(key) + "`"}; }

JsonError unknown_variant(std::string_view found, const std::vector<std::string_view>& names) {
    std::string message = "unknown variant `";
    message.append(found).append("`, expected ");
    // Names are quoted with backticks, and the wording follows their count: two names read "`a` or
    // `b`", three read "one of `a`, `b`, `c`".
    auto quoted = [&](std::string_view name) { message.append("`").append(name).append("`"); };
    if (names.empty()) {
        message.append("no variants");
    } else if (names.size() == 1) {
        quoted(names[0]);
    } else if (names.size() == 2) {
        quoted(names[0]);
        message.append(" or ");
        quoted(names[1]);
    } else {
        message.append("one of ");
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) message.append(", ");
            quoted(names[i]);
        }
    }
    return JsonError{message};
}

// The caller must already have seen the opening brace, since advance steps over it unchecked. On
// success the reader stands after the key, with the colon and the content still to be read. The
// container stays entered until close_variant_object leaves it. An empty object fails here,
// because its closing brace is not a quote.
JsonResult<std::string> open_variant_object(JsonTextReader& reader) {
    SKV_TRY(reader.enter_container());
    reader.advance();
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c != '"') return unexpected(reader.invalid_type_here("variant identifier"));
    return reader.parse_string();
}

JsonResult<void> close_variant_object(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing an object"));
    // Exactly one member is accepted, so a comma after the content is refused like any other
    // character.
    if (*c != '}') return unexpected(reader.error_after("expected value"));
    reader.advance();
    reader.leave_container();
    return {};
}

// The plain function pointer and void pointer keep this loop free of the container's type. add
// must know that type and consume exactly one element, or the next separator is looked for in the
// wrong place.
JsonResult<void> read_elements(JsonTextReader& reader, void* container,
                               JsonResult<void> (*add)(JsonTextReader& reader, void* container)) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c != '[') return unexpected(reader.invalid_type_here("a sequence"));
    SKV_TRY(reader.enter_container());
    reader.advance();
    // The flag tells the reader whether this is the first element, before which no comma belongs.
    // An error returns at once, so elements added earlier remain in the container.
    for (bool first = true; SKV_TRY(reader.next_array_element(first)); first = false) SKV_TRY(add(reader, container));
    // The loop ends with the reader still on the closing bracket, so it has to be stepped over
    // here.
    reader.advance();
    reader.leave_container();
    return {};
}

JsonResult<void> read_elements(const JsonValue& value, void* container,
                               JsonResult<void> (*add)(const JsonValue& element, void* container)) {
    if (!value.is_array()) return unexpected(json_invalid_type(json_found_text(value), "a sequence"));
    for (const JsonValue& element : value.as_array()) SKV_TRY(add(element, container));
    return {};
}

JsonResult<void> read_members(JsonTextReader& reader, void* container,
                              JsonResult<void> (*add)(std::string key, JsonTextReader& reader, void* container)) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c != '{') return unexpected(reader.invalid_type_here("a map"));
    SKV_TRY(reader.enter_container());
    reader.advance();
    for (bool first = true; SKV_TRY(reader.next_object_member(first)); first = false) {
        std::string key = SKV_TRY(reader.parse_string());
        SKV_TRY(reader.expect_colon());
        // Keys are handed on as they come, with no check for repeats; what a second equal key does
        // is up to add.
        SKV_TRY(add(std::move(key), reader, container));
    }
    reader.advance();
    reader.leave_container();
    return {};
}

JsonResult<void> read_members(const JsonValue& value, void* container,
                              JsonResult<void> (*add)(std::string key, const JsonValue& element, void* container)) {
    if (!value.is_object()) return unexpected(json_invalid_type(json_found_text(value), "a map"));
    for (const JsonMember& member : value.as_object()) SKV_TRY(add(member.key, member.value, container));
    return {};
}

namespace {

// Which fields a read has met, on the stack for records of ordinary size.
class SeenFields {
public:
    // Up to 64 fields use the inline array, and 65 or more use the vector. Both start out zeroed,
    // so no field counts as seen at first.
    explicit SeenFields(std::size_t count) {
        if (count > kInline) spilled_.resize(count);
    }
    // An empty vector is the sign that the inline array is in use. The index is not checked and
    // must stay below the count given to the constructor.
    char& operator[](std::size_t index) { return spilled_.empty() ? inline_[index] : spilled_[index]; }

private:
    static constexpr std::size_t kInline = 64;
    std::array<char, kInline> inline_{};
    std::vector<char> spilled_;
};

// The index of the first field with this key, or the field count when none has it.
template <class Field>
std::size_t find_field(const ErasedTable<Field>& table, std::string_view key) {
    // The bound is tested before the key, so an empty table gives 0, which equals its count and
    // reads as not found.
    std::size_t index = 0;
    while (index < table.count && table.fields[index].key != key) ++index;
    return index;
}

// Missing keys after the object closed: the first required one in
// declaration order is the error; the others take their defaults.
template <class Field>
JsonResult<void> finish_missing(void* record, const ErasedTable<Field>& table, SeenFields& seen) {
    for (std::size_t index = 0; index < table.count; ++index) {
        if (seen[index]) continue;
        const Field& field = table.fields[index];
        // Only Required fields stop the read here. The array forms are stricter and let a field be
        // left off only when it is Defaulted.
        if (field.presence == JsonPresence::Required) return unexpected(missing_field(field.key));
        field.fill_missing(field.field, record);
    }
    return {};
}

JsonResult<void> read_object(JsonTextReader& reader, void* record, const ErasedTable<TextField>& table) {
    SKV_TRY(reader.enter_container());
    reader.advance();
    SeenFields seen(table.count);
    for (bool first = true; SKV_TRY(reader.next_object_member(first)); first = false) {
        std::string key = SKV_TRY(reader.parse_string());
        reader.skip_whitespace();
        std::size_t index = find_field(table, key);
        // The value of an unknown key must still be skipped, or the next member would be looked
        // for in the middle of it.
        if (index == table.count) {
            SKV_TRY(reader.expect_colon());
            SKV_TRY(reader.skip_value());
            continue;
        }
        const TextField& field = table.fields[index];
        // A repeat is refused before its colon and value are read, so the record keeps the first
        // value.
        if (seen[index]) return unexpected(reader.error_after(duplicate_field(field.key).message));
        seen[index] = true;
        SKV_TRY(reader.expect_colon());
        SKV_TRY(field.read(field.field, record, reader));
    }
    reader.advance();
    reader.leave_container();
    // Missing fields are looked for only once the object has closed, so a syntax error anywhere
    // inside it is reported first.
    auto missing = finish_missing(record, table, seen);
    if (!missing) return unexpected(reader.error_after(std::move(missing).error().message));
    return {};
}

// Every field had its element: the array must close right here.
JsonResult<void> close_full_array(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a list"));
    if (*c == ']') {
        reader.advance();
        return {};
    }
    // A comma is an error either way, and looking past it only picks the message. For a record of
    // two fields, "[1,2,]" gives "trailing comma" and "[1,2,3]" gives "trailing characters".
    if (*c == ',') {
        reader.advance();
        std::optional<char> next = reader.peek_after_whitespace();
        if (next && *next == ']') return unexpected(reader.error_here("trailing comma"));
    }
    return unexpected(reader.error_here("trailing characters"));
}

// Elements fill the fields in order; once the array ends, each remaining
// field must be one that may be left off.
JsonResult<void> read_array(JsonTextReader& reader, void* record, const ErasedTable<TextField>& table) {
    SKV_TRY(reader.enter_container());
    reader.advance();
    bool ended = false;
    for (std::size_t index = 0; index < table.count; ++index) {
        const TextField& field = table.fields[index];
        // With three fields and the text "[1]", index 0 reads the 1. Index 1 finds the end, sets
        // ended and steps over the bracket, then falls through to the default check. Index 2 goes
        // straight to that check, as the reader is now past the array and must not be asked for
        // more elements.
        if (!ended) {
            if (SKV_TRY(reader.next_array_element(index == 0))) {
                SKV_TRY(field.read(field.field, record, reader));
                continue;
            }
            ended = true;
            reader.advance();  // the closing bracket
        }
        if (field.presence != JsonPresence::Defaulted) {
            return unexpected(reader.error_after(invalid_length(index, table.name, table.count).message));
        }
        field.fill_missing(field.field, record);
    }
    // If the loop met the end, the bracket is already consumed. Otherwise it is still due, as with
    // a table of no fields, where the loop never runs.
    if (!ended) SKV_TRY(close_full_array(reader));
    reader.leave_container();
    return {};
}

// No check for repeats is made here, unlike in the text form: if a key came twice, its field would
// simply be read again. Unknown keys are passed over.
JsonResult<void> read_object(const JsonObject& object, void* record, const ErasedTable<ValueField>& table) {
    SeenFields seen(table.count);
    for (const JsonMember& member : object) {
        std::size_t index = find_field(table, member.key);
        if (index == table.count) continue;
        const ValueField& field = table.fields[index];
        seen[index] = true;
        SKV_TRY(field.read(field.field, record, member.value));
    }
    return finish_missing(record, table, seen);
}

JsonResult<void> read_array(const JsonArray& array, void* record, const ErasedTable<ValueField>& table) {
    for (std::size_t index = 0; index < table.count; ++index) {
        const ValueField& field = table.fields[index];
        if (index < array.size()) {
            SKV_TRY(field.read(field.field, record, array[index]));
        } else if (field.presence != JsonPresence::Defaulted) {
            return unexpected(invalid_length(index, table.name, table.count));
        } else {
            field.fill_missing(field.field, record);
        }
    }
    // Surplus elements are noticed only after the fields are read, so a bad element is reported
    // before a wrong length. Five elements for three fields give "invalid length 5, expected fewer
    // elements in array".
    if (array.size() > table.count) {
        return unexpected(
            JsonError{"invalid length " + std::to_string(array.size()) + ", expected fewer elements in array"});
    }
    return {};
}

std::string record_expected(std::string_view name) { return "struct " + std::string(name); }

}  // namespace

// The opening character is only peeked at, because read_object and read_array step over it
// themselves. Fields are stored as they are read, so a failed read can leave the record partly
// filled.
JsonResult<void> read_record(JsonTextReader& reader, void* record, const ErasedTable<TextField>& table) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c == '{') return read_object(reader, record, table);
    if (*c == '[') return read_array(reader, record, table);
    return unexpected(reader.invalid_type_here(record_expected(table.name)));
}

JsonResult<void> read_record(const JsonValue& value, void* record, const ErasedTable<ValueField>& table) {
    if (value.is_object()) return read_object(value.as_object(), record, table);
    if (value.is_array()) return read_array(value.as_array(), record, table);
    return unexpected(json_invalid_type(json_found_text(value), record_expected(table.name)));
}

// The output is an object with the fields in table order, even for a record that was read from an
// array. No key is written here, so that is left to each field's write function.
void write_record(JsonWriter& writer, const void* record, const ErasedTable<WriteField>& table) {
    writer.begin_object();
    for (std::size_t index = 0; index < table.count; ++index) {
        const WriteField& field = table.fields[index];
        field.write(field.field, record, writer);
    }
    writer.end_object();
}

}  // namespace json_detail

}  // namespace skv
