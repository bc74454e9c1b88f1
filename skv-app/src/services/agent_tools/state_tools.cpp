// The tools that change the runtime's state. Each checks its arguments,
// takes a dev-log mark, acts through the host, and answers with the rows its
// work logged and the next mark.

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "agent_tools/tool_handlers.h"
#include "skv/app/agent_tools/dev_log_tool_rows.h"
#include "skv/app/agent_tools/event_arguments.h"
#include "skv/app/agent_tools/tool_args.h"
#include "skv/app/agent_tools/tool_dispatch.h"
#include "skv/core/ascii_text.h"
#include "skv/core/character_record.h"
#include "skv/core/client_target.h"
#include "skv/core/scenario_profiles.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

// The spelling here is the canonical one that parse_chat_channel returns and that event names are
// built from. Its error message lists the same six names by hand, so a change here needs the same
// change there.
constexpr std::array<std::string_view, 6> kSendableChannels = {"GUILD", "WHISPER", "PARTY", "RAID", "SAY", "OFFICER"};
// The colour of a received chat line in the emulated chat frame (#34D399, opaque).
constexpr std::uint32_t kChatLineColour = 0x34D399FF;

// Collects what was logged after `mark` and hands back the mark to continue from, so a caller that
// passes it on sees no row twice. Call it after the tool's work is done: rows logged later aren't
// in this answer.
JsonObject log_answer(ToolHost& host, std::uint64_t mark) {
    auto [rows, next] = dev_log_rows_since(host, mark);
    JsonObject answer;
    answer.set("log", JsonValue(std::move(rows)));
    answer.set("mark", next);
    return answer;
}

// An empty name fails, as does any lower-case letter, space or hyphen. A digit or underscore may
// stand anywhere, also first, and whether the game knows such an event isn't asked here.
bool is_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii::to_lower(c);
    return out;
}

// Drops the six ASCII white-space characters wherever they stand, not just at the ends. Bytes of
// multi-byte UTF-8 characters match none of them and pass through unchanged.
std::string without_white_space(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') out.push_back(c);
    }
    return out;
}

// Steps a requested load to its end (a tool call never leaves one running).
void finish_load(ToolHost& host) {
    // step_load returns true once the load has ended, which stops the loop. With no load running
    // the body isn't entered, so callers may use this without knowing whether their work requested
    // one.
    while (host.load_running() && !host.step_load()) {
    }
}

// Shared by set_world and by scenario's load. The mark comes before the change, so rows logged
// while it is applied are part of the answer.
ToolOutcome change_world_and_report(ToolHost& host, const WorldChangeSource& source) {
    const std::uint64_t mark = take_dev_log_mark(host);
    Result<std::vector<FiredEvent>, std::string> fired = host.apply_world_change(source);
    // The VM is pumped before the rows are read, so what addons log in reaction during that pump
    // is reported by this call and not left for a later one.
    host.pump_vm();
    JsonArray fired_texts;
    if (fired) {
        for (const FiredEvent& event : *fired) {
            // These rows must be pushed before log_answer runs, or they would miss the answer's
            // log. An event without arguments reads "Fired PLAYER_LOGIN." here but
            // "PLAYER_LOGIN()" in the `fired` list.
            push_dev_log(host.dev_log(), DevLogCategory{DevLogCategory::Event{}},
                         event.arguments.empty() ? fmt::format("Fired {}.", event.name)
                                                 : fmt::format("Fired {} ({}).", event.name, event.arguments));
            fired_texts.emplace_back(fmt::format("{}({})", event.name, event.arguments));
        }
    }
    JsonObject answer = log_answer(host, mark);
    // On failure the collected rows are discarded and the caller gets just the host's error text.
    if (!fired) return unexpected(std::move(fired).error());
    answer.set("fired", JsonValue(std::move(fired_texts)));
    return JsonValue(std::move(answer));
}

}  // namespace

// Matches in any letter case and returns the table's spelling, so "guild" gives "GUILD" and
// callers may compare with or append the result directly. The argument isn't trimmed: " guild" is
// refused.
Result<std::string, std::string> parse_chat_channel(const JsonValue& arguments) {
    const std::string channel = SKV_TRY(required_string_arg(arguments, "channel"));
    for (std::string_view known : kSendableChannels) {
        if (ascii::equals_ignoring_case(channel, known)) return std::string(known);
    }
    return unexpected(fmt::format("`channel` is one of GUILD, WHISPER, PARTY, RAID, SAY, OFFICER, not {}",
                                  quoted_text(channel)));
}

namespace tools {

// Lets a call be refused without running it; check_tool_call uses it ahead of the handler. A tool
// name with no branch here passes. A check added to a handler belongs here as well, at the same
// place in the order, so that both name the same first error.
Result<void, std::string> check_state_tool_arguments(ToolHost& host, std::string_view name, const JsonValue& args,
                                                     bool against_world) {
    // The same checks, in the same order, as each handler below makes
    // before it changes anything.
    if (name == "run_lua") {
        SKV_TRY(required_string_arg(args, "code"));
    } else if (name == "slash_command") {
        // Trimming comes first, so "  /dance " is checked as "/dance". The minimum of two
        // characters refuses a lone slash.
        const std::string command = trimmed(SKV_TRY(required_string_arg(args, "command")));
        if (command.size() < 2 || command[0] != '/') {
            return unexpected(fmt::format("A slash command starts with /, not {}", quoted_text(command)));
        }
    } else if (name == "fire_event") {
        const std::string event = SKV_TRY(required_string_arg(args, "event"));
        if (!is_event_name(event)) {
            return unexpected(fmt::format(
                "An event's name is capitals, digits, and underscores, like GROUP_ROSTER_UPDATE, not {}",
                quoted_text(event)));
        }
        // A null `args` counts as left out, so it passes here and the event fires without
        // arguments.
        if (const JsonValue* payload = tool_arg(args, "args"); payload != nullptr && !payload->is_null()) {
            if (!payload->is_array())
                return unexpected(std::string("`args` is a list of strings, numbers, booleans, or nulls"));
            // Called just for its error: the converted arguments are dropped here, and fire_event
            // converts them again for its own use.
            SKV_TRY(event_arguments(payload->as_array()));
        }
    } else if (name == "receive_chat") {
        SKV_TRY(parse_chat_channel(args));
        const std::string sender = trimmed(SKV_TRY(required_string_arg(args, "sender")));
        const std::string text = SKV_TRY(required_string_arg(args, "text"));
        // The sender was trimmed but the text wasn't, so a sender of blanks is refused while a
        // text of blanks is accepted.
        if (sender.empty() || text.empty()) return unexpected(std::string("`sender` and `text` can't be empty"));
    } else if (name == "blizzard_ui") {
        // Tests whether a boolean was given, not its value: `false` passes, while a missing `on`
        // or the string "true" is refused.
        if (!bool_arg(args, "on")) return unexpected(std::string("`on` is required, as true or false"));
    } else if (name == "set_world") {
        const JsonValue* changes = tool_arg(args, "changes");
        if (changes == nullptr || !changes->is_object()) {
            return unexpected(
                std::string("`changes` is an object of the world's keys to change, e.g. {\"combat\": true}"));
        }
        // This asks the host about the keys and values themselves, beyond the shape checked above.
        // With against_world false just the shape is checked, and the host isn't consulted.
        if (against_world) SKV_TRY(host.check_world_change(*changes));
    } else if (name == "scenario") {
        const std::string action = SKV_TRY(required_string_arg(args, "action"));
        if (action != "list" && action != "load" && action != "save")
            return unexpected(fmt::format("`action` is list, load, or save, not {}", quoted_text(action)));
        // Listing takes no name, so one is demanded just for load and save.
        if (action != "list") {
            const std::string profile = trimmed(SKV_TRY(required_string_arg(args, "name")));
            if (profile.empty()) return unexpected(fmt::format("`name` is empty: {} needs the profile's name", action));
        }
    } else if (name == "set_loadout") {
        const std::string text = trimmed(SKV_TRY(required_string_arg(args, "loadout")));
        if (text.empty())
            return unexpected(std::string("`loadout` is character, all, workspace, or a saved loadout's name"));
        // The three fixed words match in any letter case, but a saved loadout's name must match
        // exactly after trimming. The words are tested first, so they win over a saved loadout of
        // the same name.
        if (!ascii::equals_ignoring_case(text, "character") && !ascii::equals_ignoring_case(text, "all") &&
            !ascii::equals_ignoring_case(text, "workspace")) {
            const std::vector<std::string> saved = host.saved_loadout_names();
            if (std::find(saved.begin(), saved.end(), text) == saved.end()) {
                return unexpected(fmt::format("No saved loadout is called {}: it's character, all, workspace, or one "
                                              "of [{}]",
                                              quoted_text(text), fmt::join(saved, ", ")));
            }
        }
    } else if (name == "set_client_target") {
        // Lowered before the lookup, so "PTR" and " ptr " both become the key "ptr". The error
        // message quotes the lowered text, not the caller's spelling.
        const std::string target = lower_ascii(trimmed(SKV_TRY(required_string_arg(args, "target"))));
        if (!client_target_from_key(target)) {
            return unexpected(
                fmt::format("`target` is one of retail, ptr, xptr, beta, forever, not {}", quoted_text(target)));
        }
    } else if (name == "receive_addon_message") {
        const std::string prefix = SKV_TRY(required_string_arg(args, "prefix"));
        SKV_TRY(required_string_arg(args, "payload"));
        SKV_TRY(parse_chat_channel(args));
        const std::string sender = trimmed(SKV_TRY(required_string_arg(args, "sender")));
        if (prefix.empty() || sender.empty()) return unexpected(std::string("`prefix` and `sender` can't be empty"));
    }
    return {};
}

// A Lua failure is still a successful tool call: the answer carries `ok` false and `error` beside
// the log, so rows logged before the failure aren't lost. Just a missing or non-string `code`
// makes the tool itself fail.
ToolOutcome run_lua(ToolHost& host, const JsonValue& args) {
    const std::string code = SKV_TRY(required_string_arg(args, "code"));
    const std::uint64_t mark = take_dev_log_mark(host);
    Result<std::vector<std::string>, std::string> run = host.run_chunk_formatted(code);
    JsonObject answer = log_answer(host, mark);
    answer.set("ok", run.has_value());
    if (run) {
        JsonArray values;
        // Each value was already formatted as text by the host, so the list holds strings whatever
        // the Lua types were. A chunk that returns nothing gives an empty list.
        for (std::string& value : *run) values.emplace_back(std::move(value));
        answer.set("values", JsonValue(std::move(values)));
    } else {
        answer.set("error", std::move(run).error());
    }
    return JsonValue(std::move(answer));
}

ToolOutcome slash_command(ToolHost& host, const JsonValue& args) {
    const std::string command = trimmed(SKV_TRY(required_string_arg(args, "command")));
    if (command.size() < 2 || command[0] != '/') {
        return unexpected(fmt::format("A slash command starts with /, not {}", quoted_text(command)));
    }
    // Taken after the checks and before the dispatch: a refused call touches nothing, and what the
    // command logs falls behind the mark.
    const std::uint64_t mark = take_dev_log_mark(host);
    host.dispatch_slash_command(command);
    // A command may have requested a load. Ending it here puts the load's rows into this answer
    // too.
    finish_load(host);
    return JsonValue(log_answer(host, mark));
}

ToolOutcome fire_event(ToolHost& host, const JsonValue& args) {
    const std::string event = SKV_TRY(required_string_arg(args, "event"));
    if (!is_event_name(event)) {
        return unexpected(fmt::format(
            "An event's name is capitals, digits, and underscores, like GROUP_ROSTER_UPDATE, not {}",
            quoted_text(event)));
    }
    // Stays default-constructed when the payload is missing or null, and is then passed on as it
    // is.
    EventArguments arguments;
    if (const JsonValue* payload = tool_arg(args, "args"); payload != nullptr && !payload->is_null()) {
        if (!payload->is_array()) return unexpected(std::string("`args` is a list of strings, numbers, booleans, or nulls"));
        arguments = SKV_TRY(event_arguments(payload->as_array()));
    }
    const std::uint64_t mark = take_dev_log_mark(host);
    // The converted values and their text form both go to the host, since this one call fires the
    // event and logs it.
    host.fire_event_and_log(event, arguments.values, arguments.text);
    return JsonValue(log_answer(host, mark));
}

ToolOutcome receive_chat(ToolHost& host, const JsonValue& args) {
    const std::string channel = SKV_TRY(parse_chat_channel(args));
    const std::string sender = trimmed(SKV_TRY(required_string_arg(args, "sender")));
    const std::string text = SKV_TRY(required_string_arg(args, "text"));
    if (sender.empty() || text.empty()) return unexpected(std::string("`sender` and `text` can't be empty"));
    const std::uint64_t mark = take_dev_log_mark(host);
    // Works by plain appending because the channel is in its canonical spelling: "whisper" was
    // turned into "WHISPER", which gives CHAT_MSG_WHISPER.
    const std::string event = "CHAT_MSG_" + channel;
    // The formatted line is what a player would read: channel PARTY, sender Tester and text hi
    // give "[PARTY] [Tester]: hi". The raw text and sender are passed apart from it.
    host.fire_chat_event_and_log(event, text, sender, fmt::format("[{}] [{}]: {}", channel, sender, text),
                                 kChatLineColour);
    JsonObject answer = log_answer(host, mark);
    answer.set("event", event);
    return JsonValue(std::move(answer));
}

ToolOutcome blizzard_ui(ToolHost& host, const JsonValue& args) {
    const std::optional<bool> on = bool_arg(args, "on");
    if (!on) return unexpected(std::string("`on` is required, as true or false"));
    const std::uint64_t mark = take_dev_log_mark(host);
    // The setting is stored before the reload is requested, so the load that finish_load steps
    // through runs with the new value in place.
    host.set_load_blizzard_ui(*on);
    host.request_reload(*on ? "Blizzard UI on" : "Blizzard UI off", false);
    finish_load(host);
    auto [rows, next] = dev_log_rows_since(host, mark);
    JsonObject answer = reload_result_json(host, rows, next);
    // Read after the load has ended. It tells what was really loaded, which can differ from what
    // was asked for, and the note below depends on that difference.
    const bool loaded = host.blizzard_ui_loaded();
    answer.set("blizzard_ui", loaded);
    if (*on && !loaded) answer.set("note", "Blizzard's UI didn't load: it needs a mounted World of Warcraft install.");
    return JsonValue(std::move(answer));
}

// Checks just that `changes` is an object. Errors about its keys or values come from the host
// while it applies the change, and change_world_and_report passes them on.
ToolOutcome set_world(ToolHost& host, const JsonValue& args) {
    const JsonValue* changes = tool_arg(args, "changes");
    if (changes == nullptr || !changes->is_object()) {
        return unexpected(std::string("`changes` is an object of the world's keys to change, e.g. {\"combat\": true}"));
    }
    return change_world_and_report(host, WorldChangeValues{*changes});
}

// One tool with three paths: list reads the profiles folder and the current character, load goes
// through change_world_and_report like set_world, and save has the host write a file. Just the
// load path takes a dev-log mark and returns log rows.
ToolOutcome scenario(ToolHost& host, const JsonValue& args) {
    const std::string action = SKV_TRY(required_string_arg(args, "action"));
    // The action decides what else the call needs, so a wrong one is named
    // before any argument that only some actions take.
    if (action != "list" && action != "load" && action != "save")
        return unexpected(fmt::format("`action` is list, load, or save, not {}", quoted_text(action)));
    const std::filesystem::path folder = host.data_folder() / "profiles";
    if (action == "list") {
        const EngineWorldState& world = host.world_state();
        JsonArray profiles;
        for (const std::string& name : list_scenario_profiles_at(folder)) {
            JsonValue character;
            // A profile that fails to load, or that names no character, is still listed. Its
            // `character` keeps the default value, so one broken file doesn't hide the rest.
            if (auto profile = load_scenario_profile(folder, name); profile && profile->character) {
                character = format_name_realm(*profile->character);
            }
            JsonObject row;
            row.set("character", std::move(character));
            row.set("name", name);
            profiles.emplace_back(std::move(row));
        }
        JsonObject answer;
        // The character of the world as it is now, for comparison with those of the profiles.
        answer.set("character", world.character ? JsonValue(format_name_realm(*world.character)) : JsonValue());
        answer.set("profiles", JsonValue(std::move(profiles)));
        return JsonValue(std::move(answer));
    }
    const std::string name = trimmed(SKV_TRY(required_string_arg(args, "name")));
    if (name.empty()) return unexpected(fmt::format("`name` is empty: {} needs the profile's name", action));
    if (action == "load") return change_world_and_report(host, WorldChangeProfile{folder, name});
    // A failed write leaves through SKV_TRY with the host's error, so `saved` and `path` are
    // answered just for a file that was written.
    const std::filesystem::path path = SKV_TRY(host.write_scenario_profile_file(name));
    JsonObject answer;
    answer.set("path", utf8_of_path(path));
    answer.set("saved", name);
    return JsonValue(std::move(answer));
}

// Order matters: the choice is resolved and checked first, then the mark is taken, the settings
// are stored, and the reload is run to its end. The results are read last, so they describe the
// new load and not the one before it.
ToolOutcome set_loadout(ToolHost& host, const JsonValue& args) {
    const std::string text = trimmed(SKV_TRY(required_string_arg(args, "loadout")));
    if (text.empty()) return unexpected(std::string("`loadout` is character, all, workspace, or a saved loadout's name"));
    LoadoutChoice pick;
    if (ascii::equals_ignoring_case(text, "character")) {
        pick = LoadoutChoice::character();
    } else if (ascii::equals_ignoring_case(text, "all")) {
        pick = LoadoutChoice::all();
    } else if (ascii::equals_ignoring_case(text, "workspace")) {
        pick = LoadoutChoice::workspace();
    } else {
        pick = LoadoutChoice::saved(text);
        // The names are fetched from the host on each call, so a loadout saved since the last call
        // is found. The error lists them for the caller to pick from.
        const std::vector<std::string> saved = host.saved_loadout_names();
        if (std::find(saved.begin(), saved.end(), text) == saved.end()) {
            return unexpected(fmt::format("No saved loadout is called {}: it's character, all, workspace, or one of [{}]",
                                          quoted_text(text), fmt::join(saved, ", ")));
        }
    }
    // Three cases: true and false are stored, while a missing or non-boolean value leaves the
    // host's present setting alone.
    const std::optional<bool> load_out_of_date = bool_arg(args, "load_out_of_date");
    const std::uint64_t mark = take_dev_log_mark(host);
    if (load_out_of_date) host.set_load_out_of_date(*load_out_of_date);
    host.pick_session_loadout(pick);
    const std::string label = loadout_label(pick);
    host.request_reload("Loadout: " + label, false);
    finish_load(host);
    auto [rows, next] = dev_log_rows_since(host, mark);
    JsonObject answer = reload_result_json(host, rows, next);
    answer.set("loadout", label);
    JsonArray not_loading;
    // Pairs each addon that isn't loading with its reason. The list is set even when empty, unlike
    // `loadout_note`, which appears just when the host has one.
    for (const auto& [addon, reason] : host.not_loading()) {
        JsonObject row;
        row.set("addon", addon);
        row.set("reason", reason);
        not_loading.emplace_back(std::move(row));
    }
    answer.set("not_loading", JsonValue(std::move(not_loading)));
    if (std::optional<std::string> note = host.loadout_note()) answer.set("loadout_note", std::move(*note));
    return JsonValue(std::move(answer));
}

// Switching can start a mount that takes time. The tool polls it up to the host's wait limit, then
// steps any running load to its end and reports what is there, whether or not the mount is done.
ToolOutcome set_client_target(ToolHost& host, const JsonValue& args) {
    const std::string target = lower_ascii(trimmed(SKV_TRY(required_string_arg(args, "target"))));
    if (!client_target_from_key(target)) {
        return unexpected(fmt::format("`target` is one of retail, ptr, xptr, beta, forever, not {}", quoted_text(target)));
    }
    const std::uint64_t mark = take_dev_log_mark(host);
    host.switch_client_target(target);
    // The steady clock keeps the wait right when the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + host.mount_wait_limit();
    // Polled once before the loop, so a mount that is already done costs no sleep.
    bool mounting = host.poll_mount();
    // The deadline is tested before each sleep, so the wait can overrun it by about one 20 ms
    // sleep and one poll. A limit of 100 ms allows about five rounds.
    while (mounting && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mounting = host.poll_mount();
    }
    // Placed after the wait, so a load running by then is part of the rows read below.
    finish_load(host);
    auto [rows, next] = dev_log_rows_since(host, mark);
    JsonObject answer = reload_result_json(host, rows, next);
    answer.set("mounted", host.mount_status_text());
    answer.set("target", host.client_target_name());
    // The window goes on polling the mount and reloads once it is done.
    if (mounting) answer.set("note", "The install is still mounting; the reload follows when it is done.");
    return JsonValue(std::move(answer));
}

// Injects the message, then looks in the comms log for the matching record to tell whether it was
// delivered. An undelivered message isn't an error: the answer says `delivered` false.
ToolOutcome receive_addon_message(ToolHost& host, const JsonValue& args) {
    const std::string prefix = SKV_TRY(required_string_arg(args, "prefix"));
    const std::string payload = SKV_TRY(required_string_arg(args, "payload"));
    const std::string channel = SKV_TRY(parse_chat_channel(args));
    const std::string sender = trimmed(SKV_TRY(required_string_arg(args, "sender")));
    if (prefix.empty() || sender.empty()) return unexpected(std::string("`prefix` and `sender` can't be empty"));
    // Counted with the entries dropped from the full log's front, so that a
    // full log still shows the delivery.
    const std::uint64_t before = host.comms_dropped() + host.comms_log().size();
    const std::uint64_t mark = take_dev_log_mark(host);
    std::string target;
    // A whisper needs a recipient, here the emulated player as name-realm with the realm's blanks
    // removed: Tester on "Argent Dawn" becomes "Tester-ArgentDawn". For the other channels the
    // target stays empty.
    if (channel == "WHISPER") {
        const EngineWorldState& world = host.world_state();
        target = world.player.name + "-" + without_white_space(world.realm_name);
    }
    host.inject_addon_message(prefix, payload, channel, sender, target);
    const std::vector<CommsRecord> after = host.comms_log();
    const std::uint64_t total = host.comms_dropped() + after.size();
    // With 20 dropped and 500 kept, `before` is 520. One delivery to a full log makes it 21 and
    // 500, so `total` is 521 and `added` is 1, though the size didn't change. The comparison keeps
    // the unsigned subtraction from wrapping if the total shrank, and the cap at the log's size
    // keeps the iterator below from going before its start.
    const std::size_t added = static_cast<std::size_t>(std::min<std::uint64_t>(total > before ? total - before : 0, after.size()));
    // An addon that answers at once logs its reply after the delivery.
    const bool delivered = std::any_of(after.end() - static_cast<std::ptrdiff_t>(added), after.end(), [&](const CommsRecord& record) {
        // Looks just at the records added by this call, so an earlier message with the same prefix
        // and payload can't pass for this delivery.
        return record.direction == CommsDirection::Received && record.prefix == prefix && record.payload == payload;
    });
    JsonObject answer = log_answer(host, mark);
    answer.set("delivered", delivered);
    return JsonValue(std::move(answer));
}

}  // namespace tools

}  // namespace skv
