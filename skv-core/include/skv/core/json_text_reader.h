#pragma once
// The pull reader over one JSON text. It keeps the byte position, a nesting
// budget and the rules for messages and positions that every record reader
// shares; the record readers in json_record.h drive it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "skv/core/json_fwd.h"
#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

// One failed read: the message, and for a text source the line and column
// where reading stood.
struct JsonError {
    std::string message;
    bool has_position = false;
    std::size_t line = 0;
    std::size_t column = 0;

    // "{message}" for a JSON-value source, "{message} at line {} column {}" for text.
    std::string text() const;
    bool operator==(const JsonError&) const = default;
};

// A JSON number as the text wrote it: an integer when it fits 64 bits
// (unsigned when not negative, signed when negative), else floating point.
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;

// What a string's \u escape of a lone surrogate (one half of a pair without
// the other, which has no UTF-8 form) reads as. Stored records refuse it;
// the message lines of the line protocols read it as U+FFFD, as they read
// bytes that are not UTF-8, since a client's serializer writes one when it
// cuts text inside a pair.
enum class LoneSurrogates : std::uint8_t { Refused, Replaced };

class JsonTextReader {
public:
    static constexpr int kNestingBudget = 128;

    explicit JsonTextReader(std::string_view text, LoneSurrogates lone_surrogates = LoneSurrogates::Refused)
        : text_(text), lone_surrogates_(lone_surrogates) {}

    std::string_view text() const { return text_; }
    std::size_t position() const { return pos_; }
    bool at_end() const { return pos_ >= text_.size(); }

    void skip_whitespace();
    // The next byte after white space, or nothing at the end of the text.
    std::optional<char> peek_after_whitespace();
    std::optional<char> peek() const {
        return pos_ < text_.size() ? std::optional<char>(text_[pos_]) : std::nullopt;
    }
    void advance() { ++pos_; }

    // Errors positioned by the byte count the message needs.
    JsonError error_at(std::string message, std::size_t byte_count) const;
    // A syntax error found at the current byte (counted).
    JsonError error_here(std::string message) const { return error_at(std::move(message), pos_ + 1); }
    // An error raised after the bytes read so far.
    JsonError error_after(std::string message) const { return error_at(std::move(message), pos_); }
    JsonError error_eof(std::string message) const { return error_at(std::move(message), text_.size()); }

    // Scalars; each expects the value to start at the current byte.
    JsonResult<std::string> parse_string();
    JsonResult<JsonNumber> parse_number();
    JsonResult<void> parse_ident(std::string_view word);

    // Entering an array or object spends one unit of the nesting budget.
    JsonResult<void> enter_container();
    void leave_container() { ++budget_; }

    // Reads one whole value of any kind (the nesting budget applies).
    JsonResult<JsonValue> read_value();
    // Skips one well-formed value of any kind without recursion; nesting
    // inside a skipped value costs no budget.
    JsonResult<void> skip_value();

    // The type error "invalid type: {found}, expected {expected}" for the
    // value that begins here. Literals, numbers and strings are read to
    // describe them; an array or object is not entered.
    JsonError invalid_type_here(std::string_view expected);

    // After a top-level value: only white space may follow.
    JsonResult<void> expect_end();

    // Container punctuation with the shared messages. Each returns whether
    // another element or member follows (after consuming any comma).
    JsonResult<bool> next_array_element(bool first);
    JsonResult<bool> next_object_member(bool first);
    JsonResult<void> expect_colon();

private:
    JsonResult<std::uint32_t> parse_hex4();
    // The code point for a surrogate escape just read, with lone surrogates replaced.
    JsonResult<std::uint32_t> pair_or_replacement(std::uint32_t code);
    JsonResult<void> skip_string();
    JsonResult<void> skip_number();
    JsonResult<JsonNumber> scan_number(bool keep_value);

    std::string_view text_;
    LoneSurrogates lone_surrogates_ = LoneSurrogates::Refused;
    std::size_t pos_ = 0;
    int budget_ = kNestingBudget;
};

// The found texts of type and value errors.
std::string json_found_text(const JsonValue& value);
std::string json_found_integer(std::int64_t value);
std::string json_found_unsigned(std::uint64_t value);
std::string json_found_float(double value);
std::string json_found_string(std::string_view value);

JsonError json_invalid_type(std::string_view found, std::string_view expected);
JsonError json_invalid_value(std::string_view found, std::string_view expected);

// A whole text that holds one JSON value and nothing but white space after it.
JsonResult<JsonValue> parse_json_text(std::string_view text,
                                      LoneSurrogates lone_surrogates = LoneSurrogates::Refused);

}  // namespace skv
