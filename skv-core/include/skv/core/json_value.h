#pragma once
// A JSON value as the records see it: null, boolean, integer (unsigned when
// not negative, signed when negative), 64-bit floating point, string, array
// or object. Objects keep their members in ascending byte order of the keys;
// setting a key that is already there replaces its value.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skv {

class JsonValue;
struct JsonMember;

using JsonArray = std::vector<JsonValue>;

class JsonObject {
public:
    using const_iterator = std::vector<JsonMember>::const_iterator;
    using iterator = std::vector<JsonMember>::iterator;

    // The special members are defined below, where JsonMember is complete:
    // the vector's own may only be instantiated there.
    JsonObject();
    ~JsonObject();
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;

    // The members in any order, a repeated key keeping its last value: what
    // a reader builds, sorted once instead of inserted one by one.
    static JsonObject from_members(std::vector<JsonMember> members);

    void set(std::string key, JsonValue value);
    const JsonValue* find(std::string_view key) const;
    JsonValue* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;
    iterator begin();
    iterator end();
    bool operator==(const JsonObject& other) const;

private:
    std::vector<JsonMember> members_;
};

class JsonValue {
public:
    enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : v_(b) {}
    JsonValue(std::uint64_t u) : v_(u) {}
    JsonValue(std::uint32_t u) : v_(std::uint64_t{u}) {}
    JsonValue(int i) : JsonValue(static_cast<std::int64_t>(i)) {}
    JsonValue(std::int64_t i) {
        if (i < 0) v_ = i;
        else v_ = static_cast<std::uint64_t>(i);
    }
    JsonValue(double d) : v_(d) {}
    JsonValue(std::string s) : v_(std::move(s)) {}
    JsonValue(std::string_view s) : v_(std::string(s)) {}
    JsonValue(const char* s) : v_(std::string(s)) {}
    JsonValue(JsonArray a) : v_(std::move(a)) {}
    JsonValue(JsonObject o) : v_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_integer() const { return kind() == Kind::Unsigned || kind() == Kind::Signed; }
    bool is_number() const { return is_integer() || kind() == Kind::Float; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    bool as_bool() const { return std::get<bool>(v_); }
    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(v_); }
    std::int64_t as_signed() const { return std::get<std::int64_t>(v_); }
    double as_float() const { return std::get<double>(v_); }
    // The value of any number as floating point.
    double as_number() const;
    const std::string& as_string() const { return std::get<std::string>(v_); }
    std::string& as_string() { return std::get<std::string>(v_); }
    const JsonArray& as_array() const { return std::get<JsonArray>(v_); }
    JsonArray& as_array() { return std::get<JsonArray>(v_); }
    const JsonObject& as_object() const { return std::get<JsonObject>(v_); }
    JsonObject& as_object() { return std::get<JsonObject>(v_); }

    bool operator==(const JsonValue& other) const { return v_ == other.v_; }

private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, JsonArray,
                 JsonObject>
        v_;
};

struct JsonMember {
    std::string key;
    JsonValue value;
    bool operator==(const JsonMember& other) const = default;
};

inline JsonObject::JsonObject() = default;
inline JsonObject::~JsonObject() = default;
inline JsonObject::JsonObject(const JsonObject& other) = default;
inline JsonObject::JsonObject(JsonObject&& other) noexcept = default;
inline JsonObject& JsonObject::operator=(const JsonObject& other) = default;
inline JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
inline std::size_t JsonObject::size() const { return members_.size(); }
inline bool JsonObject::empty() const { return members_.empty(); }
inline JsonObject::const_iterator JsonObject::begin() const { return members_.begin(); }
inline JsonObject::const_iterator JsonObject::end() const { return members_.end(); }
inline JsonObject::iterator JsonObject::begin() { return members_.begin(); }
inline JsonObject::iterator JsonObject::end() { return members_.end(); }

}  // namespace skv
