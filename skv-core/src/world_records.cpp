/*
 * Builds fake players, sizes groups and moves the per-bag slot counts in and out of JSON. The slot
 * array has exactly kBagCount numbers, and both of its readers, one on raw text and one on a
 * parsed value, refuse an array that is shorter or longer. They report problems through the
 * returned result, so a caller never sees a partly filled array.
 */
#include "skv/core/world_records.h"

#include "skv/core/json_text_reader.h"
#include "skv/core/world_records_json.h"

namespace skv {

// Members not set here keep the values that FakePlayer gives them.
FakePlayer new_fake_player(std::string name, std::string realm, std::string class_file) {
    FakePlayer player;
    player.name = std::move(name);
    player.realm = std::move(realm);
    player.class_file = std::move(class_file);
    player.level = 80;
    player.online = true;
    player.in_group = true;
    player.reply_latency_ms = 200;
    return player;
}

std::uint32_t group_size_of(GroupComposition composition) {
    switch (composition) {
        case GroupComposition::Solo: return 1;
        case GroupComposition::Party5: return 5;
        case GroupComposition::MythicRaid20: return 20;
        case GroupComposition::Raid40: return 40;
    }
    // Reached only by a value outside the four listed, such as one made by a cast; it counts as a
    // group of one.
    return 1;
}

JsonResult<GroupComposition> parse_group_composition(std::string_view name) {
    // The names passed over are kept for the error, so a failed search can report every accepted
    // name. The match is exact, including case.
    std::vector<std::string_view> names;
    for (const auto& [variant, variant_name] : JsonEnumNames<GroupComposition>::kValues) {
        if (variant_name == name) return variant;
        names.push_back(variant_name);
    }
    return unexpected(json_detail::unknown_variant(name, names));
}

using Slots = std::array<std::uint32_t, kBagCount>;

JsonResult<Slots> JsonKind<Slots>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c != '[') return unexpected(reader.invalid_type_here(expected()));
    SKV_TRY(reader.enter_container());
    reader.advance();
    Slots slots{};
    bool first = true;
    for (std::size_t i = 0; i < kBagCount; ++i) {
        // A false answer here means the array ended early, so i is the number of elements it had:
        // an empty array reports length 0.
        if (!SKV_TRY(reader.next_array_element(first))) {
            reader.advance();  // the closing bracket: a short array is reported after it
            return unexpected(reader.error_after("invalid length " + std::to_string(i) + ", expected " + expected()));
        }
        first = false;
        slots[i] = SKV_TRY(JsonKind<std::uint32_t>::read(reader));
    }
    // The loop asks for no more than kBagCount elements, so the closing bracket has to be checked
    // by hand. A comma directly before it is reported as a trailing comma, a further element as
    // trailing characters.
    std::optional<char> end = reader.peek_after_whitespace();
    if (!end) return unexpected(reader.error_eof("EOF while parsing a list"));
    if (*end != ']') {
        if (*end == ',') {
            reader.advance();
            std::optional<char> next = reader.peek_after_whitespace();
            if (next && *next == ']') return unexpected(reader.error_here("trailing comma"));
        }
        return unexpected(reader.error_here("trailing characters"));
    }
    reader.advance();
    reader.leave_container();
    return slots;
}

JsonResult<Slots> JsonKind<Slots>::read(const JsonValue& value) {
    if (!value.is_array()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    const JsonArray& array = value.as_array();
    Slots slots{};
    for (std::size_t i = 0; i < kBagCount; ++i) {
        if (i >= array.size()) {
            return unexpected(JsonError{"invalid length " + std::to_string(i) + ", expected " + expected()});
        }
        slots[i] = SKV_TRY(JsonKind<std::uint32_t>::read(array[i]));
    }
    // Checked after the elements are read, so a bad value among the first kBagCount is reported
    // ahead of the excess length.
    if (array.size() > kBagCount) {
        return unexpected(
            JsonError{"invalid length " + std::to_string(array.size()) + ", expected fewer elements in array"});
    }
    return slots;
}

// Zero counts are written too, since the readers need the full number of elements.
void JsonKind<Slots>::write(JsonWriter& writer, const Slots& slots) {
    writer.begin_array();
    for (std::uint32_t count : slots) writer.write_unsigned(count);
    writer.end_array();
}

}  // namespace skv
