#include "skv/core/name_rules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "skv/core/unicode_text.h"

#include "skv/core/world_records.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace {

// Lua 5.1 cannot return more values than its C stack limit from one call,
// so no recorded list of returns is longer.
constexpr std::uint64_t kMaxLuaCallValues = 8000;

}  // namespace

std::string format_player_full_name(const FakePlayer& player, std::string_view default_realm) {
    std::string_view realm = unicode::trim(player.realm).empty() ? default_realm : std::string_view(player.realm);
    std::string full = player.name + "-";
    for (std::size_t at = 0; at < realm.size();) {
        auto [length, c] = unicode::next_utf8(realm, at);
        bool dropped = c && (*c == '-' || unicode::is_white_space(*c));
        if (!dropped) full.append(realm.substr(at, length));
        at += length;
    }
    return full;
}

std::string format_item_link(const LootRollEntry& roll) {
    static constexpr std::array<const char*, 7> kQualityColours = {"9d9d9d", "ffffff", "1eff00", "0070dd",
                                                                   "a335ee", "ff8000", "e6cc80"};
    const char* colour = roll.quality < kQualityColours.size() ? kQualityColours[roll.quality] : "00ccff";
    return "|cff" + std::string(colour) + "|Hitem:" + std::to_string(roll.item_id) + "|h[" + roll.item_name +
           "]|h|r";
}

bool is_lua_reserved_word(std::string_view word) {
    static constexpr std::array<std::string_view, 21> kReserved = {"and",    "break",  "do",   "else",     "elseif",
                                                                   "end",    "false",  "for",  "function", "if",
                                                                   "in",     "local",  "nil",  "not",      "or",
                                                                   "repeat", "return", "then", "true",     "until",
                                                                   "while"};
    return std::find(kReserved.begin(), kReserved.end(), word) != kReserved.end();
}

bool is_lua_name(std::string_view text) {
    return !text.empty() && is_lua_name_start(text.front()) && std::all_of(text.begin(), text.end(), is_lua_name_char);
}

bool is_blizzard_addon(std::string_view name) {
    return name.starts_with("Blizzard_") || name == "middleclass";
}

std::string format_utc_time_of_day() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) since_epoch = {};
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    long long total_seconds = nanos / 1'000'000'000;
    long long seconds = total_seconds % 86'400;
    long long millis = (nanos % 1'000'000'000) / 1'000'000;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%03lldZ", seconds / 3600, (seconds / 60) % 60,
                  seconds % 60, millis);
    return buffer;
}

std::optional<std::string> lookup_case_insensitive(
    const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view key) {
    for (const auto& [name, value] : pairs) {
        if (ascii::equals_ignoring_case(name, key)) return value;
    }
    return std::nullopt;
}

std::vector<JsonValue> lua_list_from_json(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Null: return {};
        case JsonValue::Kind::Array: return value.as_array();
        case JsonValue::Kind::Object: break;
        default: return {value};
    }
    const JsonObject& object = value.as_object();
    std::uint64_t largest_key = 0;
    for (const auto& member : object) {
        if (auto index = ascii::parse_u64(member.key)) largest_key = std::max(largest_key, *index);
    }
    std::uint64_t count = largest_key;
    if (const JsonValue* n = object.find("n"); n && n->kind() == JsonValue::Kind::Unsigned) count = n->as_unsigned();
    // The count comes from saved data: an absurd "n" or a far-off key must not
    // allocate an absurd run of nulls. No Lua call returns more values than
    // its C stack limit, and a list never needs more slots than that or than
    // the object has members.
    count = std::min<std::uint64_t>(count, std::max<std::uint64_t>(kMaxLuaCallValues, object.size()));
    std::vector<JsonValue> list(static_cast<std::size_t>(count));
    for (const auto& member : object) {
        auto index = ascii::parse_u64(member.key);
        if (!index || *index == 0 || *index > count) continue;
        // Only the canonical spelling of i (no sign, no leading zeros) names element i.
        if (member.key != std::to_string(*index)) continue;
        list[static_cast<std::size_t>(*index - 1)] = member.value;
    }
    return list;
}

std::vector<std::pair<std::string, std::string>> pairs_of_name_lists(
    const std::map<std::string, std::vector<std::string>>& map) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, members] : map) {
        for (const auto& member : members) pairs.emplace_back(member, key);
    }
    return pairs;
}

}  // namespace skv
