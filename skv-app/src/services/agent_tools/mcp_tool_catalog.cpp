/*
 * Declares the tools an agent can call and holds the checks and row filters that go with them.
 * Each tool is written once, as a call of tool() with a short table of arguments, which becomes
 * the JSON schema in the catalog. check_tool_arguments reads that same schema back to refuse wrong
 * optional arguments, so an edit to the table changes both what the agent is told and what is
 * accepted. The functions at the end choose dev log rows and build the profiler's addon rows from
 * data their callers pass in. The one state kept is a catalog built on the first check and reused
 * after it.
 */
#include "skv/app/agent_tools/mcp_tool_catalog.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>

#include "skv/app/agent_tools/tool_args.h"
#include "skv/app/common/json_line.h"
#include "skv/core/name_rules.h"

namespace skv {

namespace {

// How a tool affects the session, as hints_object tells the client. IdempotentChange is for calls
// whose repeat with the same arguments leaves things as the first one did; Change makes no such
// promise.
enum class Hints { ReadOnly, IdempotentChange, Change };

// One row of a tool's argument table. The catalog fills it by position, so the order of the fields
// matters: `{}, -1, {}, true` after a description means no enumeration, no minimum, no item types,
// required. The views and lists own nothing and need to last only until tool() has copied them
// into JSON.
struct Arg {
    std::string_view name;
    std::string_view type;
    std::string_view description;  // empty: no description
    std::initializer_list<std::string_view> enumeration = {};
    // A bound of 0 is a real one, as for `since`, so the mark for none has to be negative, and a
    // negative bound can't be declared.
    int minimum = -1;  // -1: none
    std::initializer_list<std::string_view> item_types = {};
    bool required = false;
};

// Shared by receive_chat and receive_addon_message. Copying an initializer_list copies no
// elements, so the array behind it must outlive its users; at namespace scope it lasts as long as
// the program.
const std::initializer_list<std::string_view> kChannels = {"GUILD", "WHISPER", "PARTY", "RAID", "SAY", "OFFICER"};

// The hints are advice to the client and enforce nothing here.
JsonValue hints_object(Hints hints) {
    JsonObject object;
    object.set("openWorldHint", false);
    switch (hints) {
        // The destructive and idempotent hints mean something only for a tool that changes things,
        // so they are left out here.
        case Hints::ReadOnly: object.set("readOnlyHint", true); break;
        case Hints::IdempotentChange:
            object.set("readOnlyHint", false);
            // Must be written out: a client takes a missing destructiveHint on a changing tool as
            // true.
            object.set("destructiveHint", false);
            object.set("idempotentHint", true);
            break;
        case Hints::Change:
            object.set("readOnlyHint", false);
            object.set("destructiveHint", false);
            // idempotentHint is left out, which a client reads as false.
            break;
    }
    return JsonValue(std::move(object));
}

// Makes a JSON array even of a single text, so an `items` type built with it is an array whatever
// the number of types.
JsonValue strings(std::initializer_list<std::string_view> texts) {
    JsonArray array;
    for (std::string_view text : texts) array.emplace_back(text);
    return JsonValue(std::move(array));
}

// Turns one table row set into a catalog entry with a name, a title, hints and an input schema.
// tool_schema_properties reads `name`, `inputSchema` and `properties` without testing that they
// exist, so these must be set for every tool, including one without arguments.
JsonValue tool(std::string_view name, std::string_view title, Hints hints, std::string_view description,
               std::initializer_list<Arg> args = {}) {
    JsonObject properties;
    JsonArray required;
    for (const Arg& arg : args) {
        JsonObject schema;
        schema.set("type", arg.type);
        // Empty parts are left out of the schema rather than written as empty values: an empty
        // `enum`, for one, would allow no value at all.
        if (!arg.description.empty()) schema.set("description", arg.description);
        if (arg.enumeration.size() > 0) schema.set("enum", strings(arg.enumeration));
        // With `limit` declared as 1 the schema gets "minimum": 1, which wanted_when_not reads
        // back to refuse a 0.
        if (arg.minimum >= 0) schema.set("minimum", static_cast<std::int64_t>(arg.minimum));
        if (arg.item_types.size() > 0) {
            JsonObject items;
            items.set("type", strings(arg.item_types));
            schema.set("items", JsonValue(std::move(items)));
        }
        properties.set(std::string(arg.name), JsonValue(std::move(schema)));
        // JSON Schema keeps required names in a list beside the properties, not on the property,
        // so they are gathered while the properties are built.
        if (arg.required) required.emplace_back(arg.name);
    }
    JsonObject input_schema;
    input_schema.set("type", "object");
    input_schema.set("properties", JsonValue(std::move(properties)));
    // Left out when nothing is required; tool_schema_properties then hands back a null list.
    if (!required.empty()) input_schema.set("required", JsonValue(std::move(required)));
    JsonObject object;
    object.set("annotations", hints_object(hints));
    object.set("description", description);
    object.set("inputSchema", JsonValue(std::move(input_schema)));
    object.set("name", name);
    object.set("title", title);
    return JsonValue(std::move(object));
}

}  // namespace

// The tools are listed in the order they are pushed. The descriptions are all the agent knows of a
// tool before calling it, so defaults and limits that a handler applies have to be kept in step
// with them by hand.
JsonValue mcp_tool_catalog() {
    JsonArray tools;
    tools.push_back(tool(
        "run_tests", "Run the addon's tests", Hints::IdempotentChange,
        "Reloads the workspace addon from disk and runs its C_SKV.RegisterTest tests, as `skv-app --run-tests` does. "
        "Returns the CI report: each test's result, load errors, runtime errors, unimplemented API warnings, and "
        "conflicts.",
        {{"filter", "string", "Run only the tests whose name or file contains this, ignoring case."}}));
    tools.push_back(tool("reload", "Reload the addon", Hints::IdempotentChange,
                         "Hot-reloads the workspace addon from disk (a new Lua runtime; the world state stays). "
                         "Returns the load errors, the addons loaded, the Lua errors the load logged, and a dev log "
                         "mark for dev_log."));
    // dev_log_row_matches compares the words of `kind` literally, so renaming one here without
    // renaming it there would make that filter let every kind of row through.
    tools.push_back(tool(
        "dev_log", "Read the dev log", Hints::ReadOnly,
        "SKV's dev log: Lua errors with their stacks, unimplemented API warnings with their callers, UI definition "
        "warnings, print() output, and SKV's own notes. A repeated warning or error is one row with its count. "
        "Returns the rows and `next`, the mark to pass as `since` next time.",
        {{"since", "integer", "Only rows added after this mark (a `next` or `mark` an earlier tool returned).", {}, 0},
         {"kind", "string", "errors: Lua errors; warnings: unimplemented API and UI definition warnings. Default all.",
          {"all", "errors", "warnings"}},
         {"include_blizzard", "boolean", "Include rows from Blizzard's own UI code. Default false."},
         {"limit", "integer", "At most this many rows, the newest. Default 200.", {}, 1}}));
    tools.push_back(tool(
        "run_lua", "Run Lua in the runtime", Hints::Change,
        "Runs a chunk of Lua 5.1 in the addon's runtime, as the Console does (the addon's globals, SKV's world state; "
        "`return` values come back formatted). Use it to read the addon's state or call its functions. Returns the "
        "values or the error, and the dev log rows it caused.",
        {{"code", "string", "The Lua chunk, e.g. `return MyAddonDB.profile`.", {}, -1, {}, true}}));
    tools.push_back(tool(
        "slash_command", "Run a slash command", Hints::Change,
        "Runs a slash command as the Console does: one an addon registered (SlashCmdList), or SKV's /reload. Returns "
        "the dev log rows it caused.",
        {{"command", "string", "The command with its arguments, starting with /, e.g. `/myaddon config`.", {}, -1, {},
          true}}));
    // `null` is among the item types because a payload can hold nil between other values, and
    // dropping it would shift the later arguments.
    tools.push_back(tool(
        "fire_event", "Fire a game event", Hints::Change,
        "Fires a WoW event to every frame registered for it, with the given payload. Returns the dev log rows it "
        "caused.",
        {{"event", "string", "The event's name, e.g. GROUP_ROSTER_UPDATE.", {}, -1, {}, true},
         {"args", "array", "The event's payload, in order (null is nil).", {}, -1,
          {"string", "number", "boolean", "null"}}}));
    tools.push_back(tool(
        "api_docs", "Look up the WoW API", Hints::ReadOnly,
        "Looks up the WoW API as the mounted client's Blizzard_APIDocumentationGenerated documents it. A full name "
        "(C_Item.GetItemInfo, GetTime, PLAYER_LOGIN, Enum.ItemQuality, ContainerItemInfo, a widget method like "
        "EnableMouse) gives its arguments and returns, an event's payload, an enum's values, or a structure's fields, "
        "with the structures and enums they use, and for a function whether SKV answers it or only stubs it. Part of "
        "a name lists the names that contain it.",
        {{"name", "string", "A full name, or part of one (ignoring case).", {}, -1, {}, true},
         {"limit", "integer", "At most this many names in a list. Default 50.", {}, 1}}));
    tools.push_back(tool(
        "frame_info", "Look at a frame", Hints::ReadOnly,
        "A frame or region in the addon's runtime as SKV has it now: its type, parent, the addon that made it and "
        "where, whether it's shown and visible, strata and level, size and scale, anchors, its rect on screen "
        "(UIParent units from the bottom left), events, scripts, text or texture, and children. Name it by SKV's id: "
        "its global name, or `<parent>.<Type><n>` for an anonymous one. Part of a name lists the frames whose id "
        "contains it, the addons' frames before Blizzard's.",
        {{"name", "string", "A frame's id, or part of one (ignoring case).", {}, -1, {}, true},
         {"limit", "integer", "At most this many frames in a list. Default 50.", {}, 1}}));
    // The schema says only that `changes` is an object. Its keys are described in the text alone,
    // so a key added to the world change must be added to this description for the agent to learn
    // of it.
    tools.push_back(tool(
        "set_world", "Change the world", Hints::Change,
        "Changes SKV's world state as C_SKV.SetWorld does, and as the Scenarios panel would: only the keys given "
        "change, the whole change is checked before anything changes, and the events the game would fire for it fire "
        "(GROUP_ROSTER_UPDATE, PLAYER_TARGET_CHANGED, PLAYER_REGEN_DISABLED, ENCOUNTER_START, START_LOOT_ROLL, "
        "PLAYER_MONEY, BAG_UPDATE, MAIL_SHOW, AUCTION_HOUSE_SHOW, ...). Keys: combat (bool), money (copper), group "
        "(\"solo\", \"party\", \"raid20\", \"raid40\"), fakePlayers ([{name, class, realm?, level?, online?, "
        "inGroup?}]: the whole list), target ({name, class?, level?, health?, power?}, or false for none), health and "
        "power (the player's, 0-100), encounter ({id, name, difficulty?, groupSize?, inProgress?}, or false), "
        "lootRolls ([{itemID, name?, quality?, itemLevel?, rollID?, duration?}]), bags ([{bag?, slot, itemID, "
        "count?}]: every bag's items), bagSizes ({\"<bag 0-5>\": slots}), mailbox ({open?, mail?: [{sender, "
        "subject?, money?, itemID?}]}), auctionHouse ({open?, results?: [{itemID, price, quantity?, itemLevel?, "
        "owned?}]}). Returns the events fired, and the dev log rows they caused.",
        {{"changes", "object", "The keys to change, e.g. {\"combat\": true, \"group\": \"party\"}.", {}, -1, {},
          true}}));
    // `name` can't be marked required, since list takes none. checked_by_its_handler names it so
    // that the refusal can depend on the action.
    tools.push_back(tool(
        "scenario", "Scenario profiles", Hints::Change,
        "The Scenarios panel's saved profiles. list: their names, and the character each was saved with. load: the "
        "world becomes the profile's, as C_SKV.LoadScenario loads it (the character, Edit Mode layouts, and install "
        "stay; a profile saved with another character is refused), firing the events for what changed. save: the "
        "current world as a profile, saving over one of that name.",
        {{"action", "string", "", {"list", "load", "save"}, -1, {}, true},
         {"name", "string", "The profile's name, for load and save."}}));
    // With all three arguments required, check_tool_arguments passes over their values and refuses
    // none of them.
    tools.push_back(tool(
        "receive_chat", "Receive a chat message", Hints::Change,
        "A chat message from another player arriving, as the Scenarios panel's Chat sends it: CHAT_MSG_<channel> "
        "with the client's arguments. Returns the dev log rows it caused.",
        {{"channel", "string", "", kChannels, -1, {}, true},
         {"sender", "string", "Name-Realm, or a fake player's name.", {}, -1, {}, true},
         {"text", "string", "", {}, -1, {}, true}}));
    tools.push_back(tool(
        "receive_addon_message", "Receive an addon message", Hints::Change,
        "An addon message from another player, as the Comms tab sends it: CHAT_MSG_ADDON when an addon registered the "
        "prefix, else dropped, as the client does. Returns whether it was delivered and the dev log rows it caused.",
        {{"prefix", "string", "", {}, -1, {}, true},
         {"payload", "string", "", {}, -1, {}, true},
         {"channel", "string", "", kChannels, -1, {}, true},
         {"sender", "string", "Name-Realm, or a fake player's name.", {}, -1, {}, true}}));
    // `loadout` has no enumeration because the name of a saved loadout is as valid as the three
    // fixed words.
    tools.push_back(tool(
        "set_loadout", "Pick the addon loadout", Hints::Change,
        "Which of the client's installed addons load with the workspace addon, for this session (the loadout saved "
        "for the workspace stays), then reloads: character (the picked character's AddOns.txt), all, workspace (the "
        "workspace addon alone), or a saved loadout's name. load_out_of_date sets whether addons whose Interface "
        "numbers are older than the client's load. Returns the addons loaded, those that didn't with why, and the "
        "load's errors.",
        {{"loadout", "string", "character, all, workspace, or a saved loadout's name.", {}, -1, {}, true},
         {"load_out_of_date", "boolean", ""}}));
    tools.push_back(tool(
        "set_client_target", "Switch the game client", Hints::Change,
        "Mounts another installed client as the workspace's target, as Settings' Game data cache section picks it "
        "(retail, ptr, xptr, beta, forever): its API, game data, addons, and WTF files, then reloads. Returns the "
        "build mounted and the load's errors.",
        {{"target", "string", "", {"retail", "ptr", "xptr", "beta", "forever"}, -1, {}, true}}));
    // It takes the wanted state instead of flipping the current one, which is why a repeated call
    // can be marked idempotent.
    tools.push_back(tool(
        "blizzard_ui", "Turn Blizzard's UI on or off", Hints::IdempotentChange,
        "Loads Blizzard's own UI from the install with the addon (unit frames, action bars, chat), or SKV's outline "
        "stand-ins without it, as Settings' Game UI toggle does, then reloads. Returns the load's errors.",
        {{"on", "boolean", "", {}, -1, {}, true}}));
    // All four arguments are optional, so check_tool_arguments looks at each: a `descending` of
    // "yes" is refused with "`descending` must be true or false, not "yes"".
    tools.push_back(tool(
        "profiler", "Read the profiler", Hints::ReadOnly,
        "What the Profiler tab measures: each loaded addon's CPU time and memory (Blizzard's addons only when asked), "
        "the last load's stage times, and each event and script handler's calls and times, sorted as the tab sorts "
        "them. Use it to find where the addon's time and memory go.",
        {{"sort", "string", "The handler column to sort by; total by default.",
          {"handler", "calls", "total", "avg", "peak", "mem_delta"}},
         {"descending", "boolean", "Biggest first (the default, except for handler, which runs A to Z)."},
         {"include_blizzard", "boolean", "List Blizzard's own addons too."},
         {"limit", "integer", "The most rows of each list (default 50).", {}, 1}}));
    tools.push_back(tool(
        "conflicts", "Read the conflicts", Hints::ReadOnly,
        "The Conflicts tab's rows: library versions that shadowed others, hash mismatches, and globals an addon set. "
        "A `global_leak` is a global set without `local`, usually a bug; a `deliberate_global` was set through _G on "
        "purpose.",
        {{"limit", "integer", "The most rows (default 200), the first ones.", {}, 1}}));
    tools.push_back(tool(
        "comms", "Read the addon messages", Hints::ReadOnly,
        "The Comms tab's addon messages: those the addons sent (C_ChatInfo.SendAddonMessage), those delivered to them "
        "as CHAT_MSG_ADDON, and those dropped (with why), with the prefixes the addons registered. Returns the "
        "messages and `next`, the mark to pass as `since` next time.",
        {{"since", "integer", "Only the messages from this mark on (a `next` comms returned).", {}, 0},
         {"direction", "string", "all by default.", {"all", "sent", "received", "dropped"}},
         {"limit", "integer", "The most messages (default 200), the newest ones.", {}, 1}}));
    // `path` allows numbers beside strings because Lua tables have both kinds of key: in the
    // example, 1 is an array index. A `max_chars` of 99 is refused as not "an integer of at least
    // 100".
    tools.push_back(tool(
        "saved_variables", "Read the SavedVariables", Hints::ReadOnly,
        "The workspace addon's SavedVariables as the runtime holds them now (what a /reload would write). Without "
        "`variable`, lists them with each one's type and size. With it, the value written as Lua, or the value down "
        "`path`, cut at `max_chars`.",
        {{"variable", "string", "A SavedVariable the addon's .toc declares."},
         {"path", "array", "Keys into the variable, in order: [\"profiles\", \"Default\", 1].", {}, -1,
          {"string", "number"}},
         {"max_chars", "integer", "The most characters of the value (default 20000).", {}, 100}}));
    // A tool without arguments still gets an input schema, an object with empty `properties`, so
    // an argument sent to it is passed over as unknown.
    tools.push_back(tool("screenshot", "See the game screen", Hints::ReadOnly,
                         "A picture of the game screen as SKV's canvas draws it now (the part in view), as a PNG. "
                         "Only in SKV's window, with the Game UI on screen: `--mcp` draws nothing, so use frame_info "
                         "there."));
    tools.push_back(tool("headless_check", "Check the frame tree", Hints::ReadOnly,
                         "What `skv-app --headless-check` checks, without its reload: that the frame tree sorts "
                         "topologically (no frame is its own ancestor), how long that took, the addons loaded, and "
                         "the last load's time and stage times. Use reload first to time a fresh load."));
    // Neither argument is judged by check_tool_arguments: `path` is required and `line` is left to
    // its handler. The minimum of 1 in the schema only informs the client.
    tools.push_back(tool(
        "open_file", "Show a file in the code view", Hints::IdempotentChange,
        "Opens a workspace file in SKV's code view, at a line when given, to show the user what you mean. Only in "
        "SKV's window. It changes nothing in the file or the game.",
        {{"path", "string", "The file, relative to the workspace folder: \"Core.lua\", \"UI/Frames.xml\".", {}, -1,
          {}, true},
         {"line", "integer", "The line to show and put the cursor on, from 1.", {}, 1}}));
    tools.push_back(tool(
        "unsaved_files", "Read the unsaved files", Hints::ReadOnly,
        "The files with unsaved changes in SKV's code view, each with its text as the user has it (not as it is on "
        "disk), cut at `max_chars`. SKV refuses your edits to these files until the user saves or discards their "
        "changes.",
        {{"max_chars", "integer", "The most characters of each file's text (default 20000).", {}, 100}}));
    return JsonValue(std::move(tools));
}

namespace {

// The arguments whose handlers refuse a wrong value in words of their own:
// the lists (whose items they check too), open_file's line, and the
// scenario's name, which only some actions take and those require.
bool checked_by_its_handler(std::string_view tool, std::string_view argument) {
    // The tool is compared along with the argument because the names recur: `path` is also
    // open_file's and `name` also api_docs's. A rename in the catalog must be repeated here, or
    // the general check takes over with its own wording.
    return (tool == "fire_event" && argument == "args") || (tool == "saved_variables" && argument == "path") ||
           (tool == "open_file" && argument == "line") || (tool == "scenario" && argument == "name");
}

// Keeps a long value from filling the refusal. Text of exactly 40 characters is shown whole. The
// JSON's quotes count: a string of 60 plain letters gives 62 characters, shown as the opening
// quote, 39 letters and the ellipsis.
std::string given_text(const JsonValue& value) {
    constexpr std::uint64_t kShownChars = 40;
    const std::string text = compact_json_text(value);
    if (char_count(text) <= kShownChars) return text;
    return first_chars(text, kShownChars) + "…";
}

// What an optional argument must be, in the words of a refusal, when the
// value isn't that; nothing when it is.
std::optional<std::string> wanted_when_not(const JsonObject& schema, const JsonValue& value) {
    // A schema without a single type word sets no rule here, so the value passes. Only the type
    // and the minimum are looked at; an `enum` is not compared.
    const JsonValue* type = schema.find("type");
    if (type == nullptr || !type->is_string()) return std::nullopt;
    const std::string& word = type->as_string();
    if (word == "string") {
        if (value.is_string()) return std::nullopt;
        return std::string("a string");
    }
    if (word == "boolean") {
        if (value.is_bool()) return std::nullopt;
        return std::string("true or false");
    }
    if (word == "array") {
        if (value.is_array()) return std::nullopt;
        return std::string("an array");
    }
    if (word == "object") {
        if (value.is_object()) return std::nullopt;
        return std::string("an object");
    }
    if (word == "integer") {
        const JsonValue* minimum = schema.find("minimum");
        if (minimum == nullptr || !minimum->is_integer()) {
            if (value.is_integer()) return std::nullopt;
            return std::string("an integer");
        }
        // The bound is read by its kind because the JSON value may hold an integer as signed or
        // unsigned.
        const std::int64_t least = minimum->kind() == JsonValue::Kind::Signed
                                       ? minimum->as_signed()
                                       : static_cast<std::int64_t>(minimum->as_unsigned());
        // An unsigned value is compared as unsigned, since one above the signed range would turn
        // negative if cast. The test `least <= 0` comes first so that a negative bound is never
        // cast the other way. With a bound of 1, 0 and -3 fail and 5 passes; 2.5 is neither kind
        // of integer and fails too.
        const bool enough = value.kind() == JsonValue::Kind::Unsigned
                                ? least <= 0 || value.as_unsigned() >= static_cast<std::uint64_t>(least)
                                : value.kind() == JsonValue::Kind::Signed && value.as_signed() >= least;
        if (enough) return std::nullopt;
        return fmt::format("an integer of at least {}", least);
    }
    // A type word not handled above is accepted as it is.
    return std::nullopt;
}

// Finds a tool's argument schemas and, through `required`, its list of required names. Both
// pointers lead into the static catalog, so they stay valid after the call. For an unknown tool it
// returns null and leaves `*required` untouched, so the caller sets that beforehand.
const JsonObject* tool_schema_properties(std::string_view tool, const JsonArray** required) {
    // Built once: the catalog is the same on every call.
    static const JsonValue catalog = mcp_tool_catalog();
    for (const JsonValue& entry : catalog.as_array()) {
        const JsonObject& object = entry.as_object();
        if (object.find("name")->as_string() != tool) continue;
        const JsonObject& schema = object.find("inputSchema")->as_object();
        const JsonValue* listed = schema.find("required");
        *required = listed != nullptr && listed->is_array() ? &listed->as_array() : nullptr;
        return &schema.find("properties")->as_object();
    }
    return nullptr;
}

}  // namespace

// Reports the first optional argument with the wrong type or too small a number, in the order the
// caller sent them. Arguments that aren't an object, and a tool the catalog doesn't have, pass
// without a word. Success doesn't mean that the required arguments are there or right: they are
// not judged here, so a handler can't rely on this for them.
Result<void, std::string> check_tool_arguments(std::string_view tool, const JsonValue& arguments) {
    if (!arguments.is_object()) return {};
    const JsonArray* required = nullptr;
    const JsonObject* properties = tool_schema_properties(tool, &required);
    if (properties == nullptr) return {};
    for (const JsonMember& member : arguments.as_object()) {
        // Null is an argument left out; an argument the tool doesn't take is passed over.
        if (member.value.is_null()) continue;
        const JsonValue* schema = properties->find(member.key);
        if (schema == nullptr || !schema->is_object()) continue;
        // Required arguments are skipped whatever they hold. The list stores names as JSON values,
        // so the key is wrapped to be compared with them.
        if (required != nullptr &&
            std::find(required->begin(), required->end(), JsonValue(member.key)) != required->end()) {
            continue;
        }
        if (checked_by_its_handler(tool, member.key)) continue;
        if (std::optional<std::string> wanted = wanted_when_not(schema->as_object(), member.value)) {
            // For a `limit` of 0 this reads "`limit` must be an integer of at least 1, not 0".
            return unexpected(fmt::format("`{}` must be {}, not {}", member.key, *wanted, given_text(member.value)));
        }
    }
    return {};
}

// The test for Blizzard rows comes first and holds for every kind, so an error from such a row is
// hidden even when errors are asked for. A kind other than "errors" and "warnings", "all" among
// them, lets the remaining rows through.
bool dev_log_row_matches(const DevLogEntry& entry, bool include_blizzard, std::string_view kind) {
    if (!include_blizzard && is_blizzard_row(entry)) return false;
    const DevLogCategory::Kind category = entry.category.kind();
    if (kind == "errors") return category == DevLogCategory::Kind::LuaError;
    if (kind == "warnings") {
        return category == DevLogCategory::Kind::UnimplementedApiWarning ||
               category == DevLogCategory::Kind::UiDefinitionWarning;
    }
    return true;
}

// Returns positions in log.entries, ascending, not copies, so they hold only while the entries
// stay where they are. The range leaves out `end`, and an `end` past the log is cut back: with 10
// entries, 7 to 50 tests rows 7, 8 and 9. A start at or past the end gives no rows.
std::vector<std::size_t> matching_dev_log_rows(const DevLog& log, std::size_t start, std::size_t end,
                                               bool include_blizzard, std::string_view kind) {
    std::vector<std::size_t> rows;
    end = std::min(end, log.entries.size());
    for (std::size_t i = start; i < end; ++i) {
        if (dev_log_row_matches(log.entries[i], include_blizzard, kind)) rows.push_back(i);
    }
    return rows;
}

// Adds to `names` without clearing it, so the caller's own names can stand before these. An addon
// that is disabled or has a load problem is left out. The order matters later, because
// addon_usage_rows pairs names with figures by position.
void blizzard_addon_names(std::vector<std::string>& names, const std::vector<AddonEntryView>& entries) {
    for (const AddonEntryView& entry : entries) {
        if (entry.blizzard_kind && entry.enabled && !entry.load_problem) names.push_back(entry.name);
    }
}

// usage[i] must have been measured for names[i], CPU first and memory second; nothing here can
// notice a list in another order. If the lengths differ, the surplus of the longer list is
// ignored.
std::vector<ProfilerAddonRow> addon_usage_rows(const std::vector<std::string>& names,
                                               const std::vector<std::pair<double, double>>& usage) {
    std::vector<ProfilerAddonRow> rows;
    const std::size_t count = std::min(names.size(), usage.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto [cpu, memory] = usage[i];
        // A Blizzard addon is listed only when it used something, but any other addon keeps its
        // row even at 0 and 0, so an idle addon is still seen to be loaded.
        if (cpu > 0.0 || memory > 0.0 || !is_blizzard_addon(names[i])) rows.push_back({names[i], cpu, memory});
    }
    return rows;
}

}  // namespace skv
