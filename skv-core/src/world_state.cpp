/*
 * Reads, writes and resets the simulated world's state. One table of field declarations serves
 * reading and writing; reading picks a variant of it from the first character of the text or the
 * kind of the parsed value. The chosen view is filled as a record of its own and then moved into a
 * plain EngineWorldState, so a failed read gives an error and no state. The defaults at the end of
 * the path supply both the reset and the values put back when a recorded character is dropped.
 */
#include "skv/core/world_state.h"

#include <tuple>

#include "skv/core/world_state_json.h"

namespace skv {

namespace {

// The world state's two JSON forms differ in one point: a missing path,
// target or encounter is none in an object, but a missing element for one
// of them ends an array early, which is an error. The character is none in
// both. Each form is read through a view of the record with its own field
// declarations; both views name the record "EngineWorldState".
auto world_state_fields(bool array_form) {
    using S = EngineWorldState;
    // The flag is an ordinary run-time value, so both choices must give the same type, and the
    // tuple has one type for both forms.
    auto optional_field = [array_form](std::string_view key, auto S::*member) {
        return array_form ? json_required(key, member) : json_defaulted(key, member);
    };
    // The order counts: the array form has no keys and goes by position, and the writer emits its
    // keys in this sequence. Moving an entry changes what existing arrays mean.
    return std::tuple{optional_field("retail_client_path", &S::retail_client_path),
                      optional_field("active_workspace_path", &S::active_workspace_path),
                      json_required("in_combat_lockdown", &S::in_combat_lockdown),
                      json_required("simulation_clock_speed", &S::simulation_clock_speed),
                      json_defaulted("realm_name", &S::realm_name),
                      json_defaulted("player_race", &S::player_race),
                      json_defaulted("player_faction", &S::player_faction),
                      json_defaulted("player_sex", &S::player_sex),
                      json_required("player", &S::player),
                      optional_field("target", &S::target),
                      json_required("group_composition", &S::group_composition),
                      optional_field("active_encounter", &S::active_encounter),
                      json_required("active_loot_rolls", &S::active_loot_rolls),
                      json_required("inbox_mails", &S::inbox_mails),
                      json_defaulted("mailbox_open", &S::mailbox_open),
                      json_defaulted("money_copper", &S::money_copper),
                      json_defaulted("bags", &S::bags),
                      json_defaulted("auction_house", &S::auction_house),
                      json_defaulted("edit_mode", &S::edit_mode),
                      json_defaulted("network", &S::network),
                      json_required("api_stub_overrides", &S::api_stub_overrides),
                      json_defaulted("fake_players", &S::fake_players),
                      json_defaulted("character", &S::character)};
}

// Adds no members. The parameter only makes two distinct types, so that each can have its own
// JsonFields.
template <bool kArrayForm>
struct WorldStateForm : EngineWorldState {};

}  // namespace

template <bool kArrayForm>
struct JsonFields<WorldStateForm<kArrayForm>> {
    static constexpr std::string_view kName = "EngineWorldState";
    static auto fields() { return world_state_fields(kArrayForm); }
};

namespace {

using ObjectForm = WorldStateForm<false>;
using ArrayForm = WorldStateForm<true>;

template <class Form>
JsonResult<EngineWorldState> as_state(JsonResult<Form> form) {
    if (!form) return unexpected(std::move(form).error());
    // Moves just the base part out of the form, which loses nothing as the form holds nothing
    // more.
    return EngineWorldState(std::move(*form));
}

}  // namespace

std::string default_realm_name() { return "Skarvel"; }
std::string default_player_race() { return "Human"; }
std::string default_player_faction() { return "Alliance"; }

UnitState default_player_unit() { return UnitState{"player", "Player", "WARRIOR", 80, 100, 100, {}}; }

EngineWorldState default_engine_world_state() { return EngineWorldState{}; }

// Puts the default identity back once a recorded character is removed, and tells whether there was
// one. Without one the state is left alone, so names set by other means survive, and a second call
// returns false.
bool drop_recorded_character(EngineWorldState& state) {
    if (!state.character) return false;
    state.character.reset();
    UnitState player = default_player_unit();
    // Only the name, class and level are taken from the default unit; the player's other members
    // keep their present values.
    state.player.name = std::move(player.name);
    state.player.class_name = std::move(player.class_name);
    state.player.level = player.level;
    EngineWorldState defaults;
    state.realm_name = std::move(defaults.realm_name);
    state.player_race = std::move(defaults.player_race);
    state.player_sex = defaults.player_sex;
    state.player_faction = std::move(defaults.player_faction);
    return true;
}

void reset_engine_world_state(EngineWorldState& state) {
    // Edit mode is the one part that outlives a reset. It has to be moved out first, because the
    // assignment below overwrites the whole state.
    EditModeState edit_mode = std::move(state.edit_mode);
    state = default_engine_world_state();
    state.edit_mode = std::move(edit_mode);
}

JsonResult<EngineWorldState> JsonKind<EngineWorldState>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    // The character was only peeked at, so the reader of the chosen form still finds its opening
    // bracket.
    if (*c == '{') return as_state(JsonKind<ObjectForm>::read(reader));
    if (*c == '[') return as_state(JsonKind<ArrayForm>::read(reader));
    return unexpected(reader.invalid_type_here(expected()));
}

// The same choice for a value that is already parsed, by its kind instead of its first character.
JsonResult<EngineWorldState> JsonKind<EngineWorldState>::read(const JsonValue& value) {
    if (value.is_object()) return as_state(JsonKind<ObjectForm>::read(value));
    if (value.is_array()) return as_state(JsonKind<ArrayForm>::read(value));
    return unexpected(json_invalid_type(json_found_text(value), expected()));
}

void JsonKind<EngineWorldState>::write(JsonWriter& writer, const EngineWorldState& state) {
    // The writer uses only keys and member pointers, which are the same in both forms, so either
    // flag would do. The table is built once, on the first call, and shared by later ones.
    static const auto kFields = world_state_fields(false);
    writer.begin_object();
    // Every member is written, an absent value as null; the character comes
    // last, as its own record form with its absent members left out.
    std::apply(
        [&](const auto&... field) {
            ((writer.key(field.key), write_json(writer, state.*(field.member))), ...);
        },
        kFields);
    writer.end_object();
}

void serialize_engine_world_state(JsonWriter& writer, const EngineWorldState& state) {
    JsonKind<EngineWorldState>::write(writer, state);
}

std::string engine_world_state_json(const EngineWorldState& state) { return write_json_pretty(state); }

JsonResult<EngineWorldState> deserialize_engine_world_state(std::string_view text) {
    return read_json_text<EngineWorldState>(text);
}

}  // namespace skv
