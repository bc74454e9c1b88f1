#include "skv/app/settings/settings_enums.h"

#include <array>
#include <optional>
#include <vector>

#include "skv/app/settings/settings_enums_json.h"

namespace skv {

std::string_view side_panel_tab_title(SidePanelTab tab) {
    switch (tab) {
        case SidePanelTab::Explorer: return "Explorer";
        case SidePanelTab::Workspace: return "Workspace";
        case SidePanelTab::Frames: return "Frame tree";
        case SidePanelTab::Scenarios: return "Scenarios";
        case SidePanelTab::Players: return "Fake players";
        case SidePanelTab::Tests: return "Tests";
        case SidePanelTab::Saved: return "SavedVariables";
        case SidePanelTab::Agent: return "Agent";
        case SidePanelTab::Release: return "Release";
        case SidePanelTab::Settings: return "Settings";
    }
    return "";
}

namespace {

using Kind = LoadoutChoice::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 4> kLoadoutNames = {{
    {Kind::Character, "character"},
    {Kind::All, "all"},
    {Kind::Workspace, "workspace"},
    {Kind::Saved, "saved"},
}};

JsonResult<Kind> loadout_kind(std::string_view name) {
    std::vector<std::string_view> names;
    for (const auto& [kind, candidate] : kLoadoutNames) {
        if (candidate == name) return kind;
        names.push_back(candidate);
    }
    return unexpected(json_detail::unknown_variant(name, names));
}

// A bare "saved" lacks the loadout's name that the variant carries.
constexpr std::string_view kMissingData = "invalid type: unit variant, expected newtype variant";

}  // namespace

JsonResult<LoadoutChoice> JsonKind<LoadoutChoice>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c == '"') {
        std::string name = SKV_TRY(reader.parse_string());
        auto kind = loadout_kind(name);
        if (!kind) return unexpected(reader.error_after(std::move(kind).error().message));
        if (*kind == Kind::Saved) return unexpected(reader.error_after(std::string(kMissingData)));
        return LoadoutChoice{*kind, {}};
    }
    if (*c != '{') return unexpected(reader.error_here("expected value"));
    std::string name = SKV_TRY(json_detail::open_variant_object(reader));
    auto kind = loadout_kind(name);
    if (!kind) return unexpected(reader.error_after(std::move(kind).error().message));
    SKV_TRY(reader.expect_colon());
    LoadoutChoice choice{*kind, {}};
    if (*kind == Kind::Saved) {
        choice.saved_name = SKV_TRY(JsonKind<std::string>::read(reader));
    } else if (!SKV_TRY(json_detail::take_null(reader))) {
        return unexpected(reader.invalid_type_here("unit"));
    }
    SKV_TRY(json_detail::close_variant_object(reader));
    return choice;
}

JsonResult<LoadoutChoice> JsonKind<LoadoutChoice>::read(const JsonValue& value) {
    if (value.is_string()) {
        Kind kind = SKV_TRY(loadout_kind(value.as_string()));
        if (kind == Kind::Saved) return unexpected(JsonError{std::string(kMissingData)});
        return LoadoutChoice{kind, {}};
    }
    if (!value.is_object()) return unexpected(json_invalid_type(json_found_text(value), "string or map"));
    const JsonObject& object = value.as_object();
    if (object.size() != 1) return unexpected(json_invalid_value("map", "map with a single key"));
    const JsonMember& member = *object.begin();
    LoadoutChoice choice{SKV_TRY(loadout_kind(member.key)), {}};
    if (choice.kind == Kind::Saved) {
        choice.saved_name = SKV_TRY(JsonKind<std::string>::read(member.value));
    } else if (!member.value.is_null()) {
        return unexpected(json_invalid_type(json_found_text(member.value), "unit"));
    }
    return choice;
}

void JsonKind<LoadoutChoice>::write(JsonWriter& writer, const LoadoutChoice& choice) {
    for (const auto& [kind, name] : kLoadoutNames) {
        if (kind != choice.kind) continue;
        if (kind != Kind::Saved) {
            writer.write_string(name);
            return;
        }
        writer.begin_object();
        writer.key(name);
        writer.write_string(choice.saved_name);
        writer.end_object();
        return;
    }
}

std::string loadout_label(const LoadoutChoice& choice) {
    switch (choice.kind) {
        case LoadoutChoice::Kind::Character: return "Character";
        case LoadoutChoice::Kind::All: return "All installed";
        case LoadoutChoice::Kind::Workspace: return "Workspace only";
        case LoadoutChoice::Kind::Saved: return choice.saved_name;
    }
    return "Character";
}

}  // namespace skv
