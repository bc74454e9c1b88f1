#pragma once
// Records read from and written to JSON under one set of rules. A record is
// plain data; its name and fields are declared once, beside it in a
// `*_json.h` header that only the code reading or writing it includes:
//
//   template <>
//   struct JsonFields<AuraEntry> {
//       static constexpr std::string_view kName = "AuraEntry";
//       static auto fields() {
//           return std::tuple{json_required("spell_id", &AuraEntry::spell_id), ...};
//       }
//   };
//
// and then reads from JSON text (object or array form, with positions),
// from a JSON value (the companion import), and writes its object form.
// A field's kind follows from its C++ type; JsonKind<T> may be specialised
// for a type with rules of its own.
//
// A record's JsonFields may set `static constexpr bool kOmitAbsent = true` to
// leave absent optional members out when written instead of writing null.

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "skv/core/json_fwd.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/json_writer.h"

namespace skv {

// Required: the key and the array element must be there. Defaulted: either may
// be missing. KeyOptional: a missing key takes the default, but the array
// form must still hold the element (null allowed when the type is optional).
enum class JsonPresence { Required, Defaulted, KeyOptional };

template <class R, class T>
struct JsonField {
    using Record = R;
    using Type = T;

    std::string_view key;
    T R::*member;
    JsonPresence presence;
    // A null value reads as an empty list or map instead of a type error.
    bool null_as_empty = false;
    // What a missing key gives, when it differs from the default record's value.
    std::optional<T> when_missing{};

    JsonField null_empty() const {
        JsonField copy = *this;
        copy.null_as_empty = true;
        return copy;
    }
    JsonField missing(T value) const {
        JsonField copy = *this;
        copy.when_missing = std::move(value);
        return copy;
    }
};

template <class R, class T>
JsonField<R, T> json_required(std::string_view key, T R::*member) {
    return JsonField<R, T>{key, member, JsonPresence::Required, false, std::nullopt};
}

template <class R, class T>
JsonField<R, T> json_defaulted(std::string_view key, T R::*member) {
    return JsonField<R, T>{key, member, JsonPresence::Defaulted, false, std::nullopt};
}

template <class R, class T>
JsonField<R, T> json_key_optional(std::string_view key, T R::*member) {
    return JsonField<R, T>{key, member, JsonPresence::KeyOptional, false, std::nullopt};
}

template <class T>
concept JsonRecordType = requires {
    JsonFields<T>::kName;
    JsonFields<T>::fields();
};

// Enumerations written by their names: specialise JsonEnumNames<E> with
// `static constexpr std::string_view kName` and
// `static constexpr std::array<std::pair<E, std::string_view>, N> kValues`,
// and optionally `kAliases` (same shape) for older names that still read but
// are never written. A value reads from its name as a string, or from an
// object whose single key is the name and whose value is null.

template <class E>
concept JsonEnumType = std::is_enum_v<E> && requires {
    JsonEnumNames<E>::kValues;
};

// ---- reading and writing entry points -------------------------------------

// Reads one value of kind T from a whole text: the nesting budget starts at
// 128 and only white space may follow the value.
template <class T>
JsonResult<T> read_json_text(std::string_view text) {
    JsonTextReader reader(text);
    T value = SKV_TRY(JsonKind<T>::read(reader));
    SKV_TRY(reader.expect_end());
    return value;
}

template <class T>
JsonResult<T> read_json_value(const JsonValue& value) {
    return JsonKind<T>::read(value);
}

template <class T>
void write_json(JsonWriter& writer, const T& value) {
    JsonKind<T>::write(writer, value);
}

template <class T>
std::string write_json_pretty(const T& value) {
    JsonWriter writer;
    JsonKind<T>::write(writer, value);
    return writer.take();
}

// ---- scalar kinds -----------------------------------------------------------

template <>
struct JsonKind<std::string> {
    static std::string expected() { return "a string"; }
    static JsonResult<std::string> read(JsonTextReader& reader);
    static JsonResult<std::string> read(const JsonValue& value);
    static void write(JsonWriter& writer, const std::string& value) { writer.write_string(value); }
};

template <>
struct JsonKind<bool> {
    static std::string expected() { return "a boolean"; }
    static JsonResult<bool> read(JsonTextReader& reader);
    static JsonResult<bool> read(const JsonValue& value);
    static void write(JsonWriter& writer, bool value) { writer.write_bool(value); }
};

template <>
struct JsonKind<double> {
    static std::string expected() { return "f64"; }
    static JsonResult<double> read(JsonTextReader& reader);
    static JsonResult<double> read(const JsonValue& value);
    static void write(JsonWriter& writer, double value) { writer.write_float(value); }
};

// 32-bit floats read as a 64-bit number rounded to 32 bits: a number too
// large for 32 bits reads as an infinity, which the owner's checks judge.
template <>
struct JsonKind<float> {
    static std::string expected() { return "f32"; }
    static JsonResult<float> read(JsonTextReader& reader);
    static JsonResult<float> read(const JsonValue& value);
    static void write(JsonWriter& writer, float value) { writer.write_float32(value); }
};

template <>
struct JsonKind<JsonValue> {
    static std::string expected() { return "any valid JSON value"; }
    static JsonResult<JsonValue> read(JsonTextReader& reader) { return reader.read_value(); }
    static JsonResult<JsonValue> read(const JsonValue& value) { return value; }
    static void write(JsonWriter& writer, const JsonValue& value) { writer.write_value(value); }
};

namespace json_detail {

template <class I>
constexpr std::string_view integer_name() {
    constexpr bool is_signed = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1: return is_signed ? "i8" : "u8";
        case 2: return is_signed ? "i16" : "u16";
        case 4: return is_signed ? "i32" : "u32";
        default: return is_signed ? "i64" : "u64";
    }
}

// Reads an integer of the given range; the width's name is the expected text.
JsonResult<std::int64_t> read_signed(JsonTextReader& reader, std::int64_t min, std::int64_t max,
                                     std::string_view name);
JsonResult<std::int64_t> read_signed(const JsonValue& value, std::int64_t min, std::int64_t max,
                                     std::string_view name);
JsonResult<std::uint64_t> read_unsigned(JsonTextReader& reader, std::uint64_t max, std::string_view name);
JsonResult<std::uint64_t> read_unsigned(const JsonValue& value, std::uint64_t max, std::string_view name);

// Whether a null comes next (white space skipped); consumes it when so.
JsonResult<bool> take_null(JsonTextReader& reader);

JsonError invalid_length(std::size_t position, std::string_view record, std::size_t fields);
JsonError missing_field(std::string_view key);
JsonError duplicate_field(std::string_view key);
JsonError unknown_variant(std::string_view found, const std::vector<std::string_view>& names);

// The long form of an enumeration value, {"Name": value}: opens the object at
// the current '{' and reads the name; the caller checks the name, reads the
// colon and the value, and then closes the object, where only white space may
// come before the closing brace.
JsonResult<std::string> open_variant_object(JsonTextReader& reader);
JsonResult<void> close_variant_object(JsonTextReader& reader);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class R>
constexpr bool omit_absent() {
    if constexpr (requires { JsonFields<R>::kOmitAbsent; }) return JsonFields<R>::kOmitAbsent;
    else return false;
}

}  // namespace json_detail

template <class I>
struct JsonKind<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>>> {
    static std::string expected() { return std::string(json_detail::integer_name<I>()); }
    static JsonResult<I> read(JsonTextReader& reader) { return convert(json_read(reader)); }
    static JsonResult<I> read(const JsonValue& value) { return convert(json_read(value)); }
    static void write(JsonWriter& writer, I value) {
        if constexpr (std::is_signed_v<I>) writer.write_signed(value);
        else writer.write_unsigned(value);
    }

private:
    template <class Source>
    static auto json_read(Source& source) {
        if constexpr (std::is_signed_v<I>) {
            return json_detail::read_signed(source, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(),
                                            json_detail::integer_name<I>());
        } else {
            return json_detail::read_unsigned(source, std::numeric_limits<I>::max(), json_detail::integer_name<I>());
        }
    }
    template <class Wide>
    static JsonResult<I> convert(JsonResult<Wide> wide) {
        if (!wide) return unexpected(std::move(wide).error());
        return static_cast<I>(*wide);
    }
};

// ---- compound kinds ---------------------------------------------------------

template <class T>
struct JsonKind<std::optional<T>> {
    static std::string expected() { return JsonKind<T>::expected(); }
    static JsonResult<std::optional<T>> read(JsonTextReader& reader) {
        if (SKV_TRY(json_detail::take_null(reader))) return std::optional<T>();
        return std::optional<T>(SKV_TRY(JsonKind<T>::read(reader)));
    }
    static JsonResult<std::optional<T>> read(const JsonValue& value) {
        if (value.is_null()) return std::optional<T>();
        return std::optional<T>(SKV_TRY(JsonKind<T>::read(value)));
    }
    static void write(JsonWriter& writer, const std::optional<T>& value) {
        if (value) JsonKind<T>::write(writer, *value);
        else writer.write_null();
    }
};

namespace json_detail {

// The loops over an array's elements and an object's members, shared by
// every list, set and map kind: `add` reads one element or member value and
// stores it in the container, so only that step depends on the types. A
// source that is not an array (object) is the type error "a sequence" ("a map").
JsonResult<void> read_elements(JsonTextReader& reader, void* container,
                               JsonResult<void> (*add)(JsonTextReader& reader, void* container));
JsonResult<void> read_elements(const JsonValue& value, void* container,
                               JsonResult<void> (*add)(const JsonValue& element, void* container));
JsonResult<void> read_members(JsonTextReader& reader, void* container,
                              JsonResult<void> (*add)(std::string key, JsonTextReader& reader, void* container));
JsonResult<void> read_members(const JsonValue& value, void* container,
                              JsonResult<void> (*add)(std::string key, const JsonValue& element, void* container));

template <class C, class T, class Source>
JsonResult<void> push_element(Source& source, void* container) {
    static_cast<C*>(container)->push_back(SKV_TRY(JsonKind<T>::read(source)));
    return {};
}

template <class C, class T, class Source>
JsonResult<void> insert_element(Source& source, void* container) {
    static_cast<C*>(container)->insert(SKV_TRY(JsonKind<T>::read(source)));
    return {};
}

// A key that comes twice keeps its later value.
template <class C, class T, class Source>
JsonResult<void> assign_member(std::string key, Source& source, void* container) {
    static_cast<C*>(container)->insert_or_assign(std::move(key), SKV_TRY(JsonKind<T>::read(source)));
    return {};
}

}  // namespace json_detail

template <class T>
struct JsonKind<std::vector<T>> {
    static std::string expected() { return "a sequence"; }
    static JsonResult<std::vector<T>> read(JsonTextReader& reader) {
        std::vector<T> list;
        SKV_TRY(json_detail::read_elements(reader, &list,
                                           &json_detail::push_element<std::vector<T>, T, JsonTextReader>));
        return list;
    }
    static JsonResult<std::vector<T>> read(const JsonValue& value) {
        std::vector<T> list;
        SKV_TRY(json_detail::read_elements(value, &list,
                                           &json_detail::push_element<std::vector<T>, T, const JsonValue>));
        return list;
    }
    static void write(JsonWriter& writer, const std::vector<T>& list) {
        writer.begin_array();
        for (const T& element : list) JsonKind<T>::write(writer, element);
        writer.end_array();
    }
};

template <class T>
struct JsonKind<std::set<T>> {
    static std::string expected() { return "a sequence"; }
    static JsonResult<std::set<T>> read(JsonTextReader& reader) {
        std::set<T> set;
        SKV_TRY(json_detail::read_elements(reader, &set, &json_detail::insert_element<std::set<T>, T, JsonTextReader>));
        return set;
    }
    static JsonResult<std::set<T>> read(const JsonValue& value) {
        std::set<T> set;
        SKV_TRY(json_detail::read_elements(value, &set, &json_detail::insert_element<std::set<T>, T, const JsonValue>));
        return set;
    }
    static void write(JsonWriter& writer, const std::set<T>& set) {
        writer.begin_array();
        for (const T& element : set) JsonKind<T>::write(writer, element);
        writer.end_array();
    }
};

// Maps keep their entries in ascending byte order of the keys; a key that
// comes twice keeps its later value.
template <class T>
struct JsonKind<std::map<std::string, T>> {
    using Map = std::map<std::string, T>;
    static std::string expected() { return "a map"; }
    static JsonResult<Map> read(JsonTextReader& reader) {
        Map map;
        SKV_TRY(json_detail::read_members(reader, &map, &json_detail::assign_member<Map, T, JsonTextReader>));
        return map;
    }
    static JsonResult<Map> read(const JsonValue& value) {
        Map map;
        SKV_TRY(json_detail::read_members(value, &map, &json_detail::assign_member<Map, T, const JsonValue>));
        return map;
    }
    static void write(JsonWriter& writer, const std::map<std::string, T>& map) {
        writer.begin_object();
        for (const auto& [key, value] : map) {
            writer.key(key);
            JsonKind<T>::write(writer, value);
        }
        writer.end_object();
    }
};

template <JsonEnumType E>
struct JsonKind<E> {
    static std::string expected() { return "enum " + std::string(JsonEnumNames<E>::kName); }
    static JsonResult<E> read(JsonTextReader& reader) {
        std::optional<char> c = reader.peek_after_whitespace();
        if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
        if (*c == '{') {
            std::string name = SKV_TRY(json_detail::open_variant_object(reader));
            auto found = by_name(name);
            if (!found) return unexpected(reader.error_after(std::move(found).error().message));
            SKV_TRY(reader.expect_colon());
            if (!SKV_TRY(json_detail::take_null(reader))) return unexpected(reader.invalid_type_here("unit"));
            SKV_TRY(json_detail::close_variant_object(reader));
            return *found;
        }
        if (*c != '"') return unexpected(reader.error_here("expected value"));
        std::string name = SKV_TRY(reader.parse_string());
        auto found = by_name(name);
        if (!found) return unexpected(reader.error_after(std::move(found).error().message));
        return *found;
    }
    static JsonResult<E> read(const JsonValue& value) {
        if (value.is_object()) {
            const JsonObject& object = value.as_object();
            if (object.size() != 1) return unexpected(json_invalid_value("map", "map with a single key"));
            const JsonMember& member = *object.begin();
            E found = SKV_TRY(by_name(member.key));
            if (!member.value.is_null()) return unexpected(json_invalid_type(json_found_text(member.value), "unit"));
            return found;
        }
        if (!value.is_string()) return unexpected(json_invalid_type(json_found_text(value), "string or map"));
        return by_name(value.as_string());
    }
    static void write(JsonWriter& writer, E value) {
        for (const auto& [candidate, name] : JsonEnumNames<E>::kValues) {
            if (candidate == value) {
                writer.write_string(name);
                return;
            }
        }
        writer.write_null();
    }

private:
    static JsonResult<E> by_name(std::string_view name) {
        std::vector<std::string_view> names;
        if constexpr (requires { JsonEnumNames<E>::kAliases; }) {
            for (const auto& [candidate, alias] : JsonEnumNames<E>::kAliases) {
                if (alias == name) return candidate;
                names.push_back(alias);
            }
        }
        for (const auto& [candidate, candidate_name] : JsonEnumNames<E>::kValues) {
            if (candidate_name == name) return candidate;
            names.push_back(candidate_name);
        }
        return unexpected(json_detail::unknown_variant(name, names));
    }
};

// ---- records ----------------------------------------------------------------

namespace json_detail {

// A record's fields behind plain function pointers, one table for each of
// reading text, reading a JSON value and writing. The loops that read and
// write records walk these tables, so they are compiled once for all records
// instead of unrolled for every field of every record in every file that
// reads one; only the small per-field functions depend on the types. Each
// table exists only where it is used, so a record that is only written needs
// no readable fields.
template <class Source>
struct ErasedReadField {
    std::string_view key;
    JsonPresence presence;
    // The JsonField<R, T> the functions below receive as `field`.
    const void* field;
    JsonResult<void> (*read)(const void* field, void* record, Source& source);
    // A missing key's value, when the field names one.
    void (*fill_missing)(const void* field, void* record);
};

using TextField = ErasedReadField<JsonTextReader>;
using ValueField = ErasedReadField<const JsonValue>;

struct WriteField {
    const void* field;
    // Writes the key and the value, or nothing for an absent value the record leaves out.
    void (*write)(const void* field, const void* record, JsonWriter& writer);
};

template <class Field>
struct ErasedTable {
    std::string_view name;
    const Field* fields;
    std::size_t count;
};

// Reads the object or array form that begins here into `record`, which
// starts out as the default record.
JsonResult<void> read_record(JsonTextReader& reader, void* record, const ErasedTable<TextField>& table);
JsonResult<void> read_record(const JsonValue& value, void* record, const ErasedTable<ValueField>& table);
void write_record(JsonWriter& writer, const void* record, const ErasedTable<WriteField>& table);

template <class R, class F, class Source>
JsonResult<void> read_erased_field(const void* erased, void* record, Source& source) {
    using T = typename F::Type;
    const F& field = *static_cast<const F*>(erased);
    R& target = *static_cast<R*>(record);
    if (field.null_as_empty) {
        bool is_null = false;
        if constexpr (std::is_same_v<Source, JsonTextReader>) is_null = SKV_TRY(take_null(source));
        else is_null = source.is_null();
        if (is_null) {
            target.*(field.member) = T{};
            return {};
        }
    }
    target.*(field.member) = SKV_TRY(JsonKind<T>::read(source));
    return {};
}

template <class R, class F>
void fill_missing_field(const void* erased, void* record) {
    const F& field = *static_cast<const F*>(erased);
    if (field.when_missing) static_cast<R*>(record)->*(field.member) = *field.when_missing;
}

template <class R, class F>
void write_erased_field(const void* erased, const void* record, JsonWriter& writer) {
    using T = typename F::Type;
    const F& field = *static_cast<const F*>(erased);
    const T& value = static_cast<const R*>(record)->*(field.member);
    if constexpr (IsOptional<T>::value) {
        if (!value && omit_absent<R>()) return;
    }
    writer.key(field.key);
    JsonKind<T>::write(writer, value);
}

template <class R, class Source, class F>
ErasedReadField<Source> erase_read_field(const F& field) {
    return {field.key, field.presence, &field, &read_erased_field<R, F, Source>, &fill_missing_field<R, F>};
}

template <class R, class F>
WriteField erase_write_field(const F& field) {
    return {&field, &write_erased_field<R, F>};
}

}  // namespace json_detail

template <JsonRecordType R>
struct JsonKind<R> {
    static std::string expected() { return "struct " + std::string(JsonFields<R>::kName); }

    static JsonResult<R> read(JsonTextReader& reader) {
        static const auto kTable = table<json_detail::TextField>(
            [](const auto& field) { return json_detail::erase_read_field<R, JsonTextReader>(field); });
        R record{};
        SKV_TRY(json_detail::read_record(reader, &record, kTable));
        return record;
    }

    static JsonResult<R> read(const JsonValue& value) {
        static const auto kTable = table<json_detail::ValueField>(
            [](const auto& field) { return json_detail::erase_read_field<R, const JsonValue>(field); });
        R record{};
        SKV_TRY(json_detail::read_record(value, &record, kTable));
        return record;
    }

    static void write(JsonWriter& writer, const R& record) {
        static const auto kTable = table<json_detail::WriteField>(
            [](const auto& field) { return json_detail::erase_write_field<R>(field); });
        json_detail::write_record(writer, &record, kTable);
    }

private:
    // The erased fields point into kFields, which lives as long as they do.
    static const auto& fields() {
        static const auto kFields = JsonFields<R>::fields();
        return kFields;
    }

    template <class Field, class Erase>
    static json_detail::ErasedTable<Field> table(Erase erase) {
        static const auto kErased = std::apply(
            [&](const auto&... field) { return std::array<Field, sizeof...(field)>{erase(field)...}; }, fields());
        return {JsonFields<R>::kName, kErased.data(), kErased.size()};
    }
};

}  // namespace skv
