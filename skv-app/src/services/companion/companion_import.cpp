/*
 * Turns what the companion addon saved in a client's WTF folder into recordings for the simulated
 * world, and explains in the dev log what was used and what wasn't. import_companion_recordings
 * reads the installed TOC and the SavedVariables file, splits the file into payloads, fills the
 * status for each data type and then imports the payloads one by one. How far a recording is used
 * depends on how its client and build compare with the mounted ones. Nothing touches a world until
 * apply_imported_recordings is called with the result.
 */
#include "skv/app/companion/companion_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "skv/addon_loader/wtf_folder.h"
#include "skv/app/companion/companion_files.h"
#include "skv/app/loading/loading.h"
#include "skv/app/settings/record_files.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/payload_sections.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace {

using Kind = ClientMatch::Kind;

// A SavedVariables file with every character's achievements can run to tens
// of megabytes; past this it is not the companion's.
constexpr std::uintmax_t kMaxSavedVariablesSize = std::uintmax_t{512} << 20;

// Holds the log by reference, so it must not outlive the DevLog it was made from. Every line goes
// into the Engine category.
struct ImportLog {
    DevLog& log;
    void line(std::string text) { push_dev_log(log, DevLogCategory{DevLogCategory::Engine{}}, std::move(text)); }
};

// Empty for a recording whose companion version passes the check. Otherwise the text starts with a
// space, so callers can put it straight after a word without testing it.
std::string out_of_date_note(const CompanionEnvelope& envelope) {
    auto reason = check_recording_companion_version(envelope);
    if (!reason) return {};
    return fmt::format(" (out of date: {}; log in with {} {} to record it again)", *reason, kCompanionName,
                       kCompanionVersion);
}

// Builds the status of one data type. A missing section gives an entry with only its name, an
// unreadable one gives the error but no summary, and a readable one is current or out of date and
// gets its summary from summary_of.
template <class Payload>
DataTypeImport status_entry(std::string name, const std::optional<PayloadSection<Payload>>& section,
                            const CompanionImportInput& input, auto summary_of) {
    DataTypeImport entry{std::move(name), {}, {}, std::nullopt, std::nullopt, ClientMatch::no_client()};
    if (!section) return entry;
    const CompanionEnvelope& envelope = section->envelope;
    // Judged before the outcome is looked at, since the envelope can tell the client even when the
    // payload can't be read.
    entry.client_match = judge_recording_client(envelope.client, input.mounted_version, input.mounted_target);
    if (envelope.client) entry.recorded_on = describe_recording_client(envelope.client, entry.client_match);
    if (!section->outcome) {
        entry.state = {DataTypeStateKind::Unreadable, section->outcome.error()};
        return entry;
    }
    if (auto reason = check_recording_companion_version(envelope)) {
        // Out of date doesn't stop here: such a recording still gets its summary below, because it
        // is still used.
        entry.state = {DataTypeStateKind::OutOfDate, *reason};
    } else {
        entry.state = {DataTypeStateKind::Current, {}};
    }
    entry.summary = summary_of(*section->outcome);
    return entry;
}

// The shortest decimal that reads back the same: 3.0 is written 3.
std::string shortest_number(double value) { return fmt::format("{}", value); }

// Says whether a recording's build-bound values may be used, and why. Starts as NotUsed, so a
// verdict that nobody filled in lets nothing through. compared is filled only for
// SameVersionMatched and reason only for NotUsed; the reason is put into the middle of log
// sentences, so it has no capital and no full stop.
struct EnumsVerdict {
    enum class Kind { SameBuild, SameVersionMatched, NotUsed } kind = Kind::NotUsed;
    std::size_t compared = 0;
    std::string reason;
    bool used() const { return kind != Kind::NotUsed; }
};

// Enum numbers can move between builds, so only the same build is accepted outright. Another build
// of the same version is accepted when the enums found both in the recording and in the install's
// docs agree; anything else is refused with a reason.
EnumsVerdict enums_verdict(const EngineValuesPayload& payload, const CompanionEnvelope& envelope,
                           const ClientMatch& match, const CompanionImportInput& input) {
    using V = EnumsVerdict::Kind;
    switch (match.kind) {
        case Kind::Same: return {V::SameBuild, 0, {}};
        case Kind::OtherClient: return {V::NotUsed, 0, "it's another client"};
        case Kind::NoClient: return {V::NotUsed, 0, "its client wasn't recorded"};
        // The one case that needs the comparison below.
        case Kind::OtherBuild: break;
    }
    const std::string& mounted = input.mounted_version;
    // Cuts the build number off the mounted version, since the envelope's version is compared
    // without it: 1.2.3.4567 becomes 1.2.3. A version without a dot is used whole.
    const std::size_t dot = mounted.rfind('.');
    const std::string installed_version = dot == std::string::npos ? mounted : mounted.substr(0, dot);
    // NoClient has already returned above, so the envelope's client is relied on to be set here.
    if (envelope.client->version != installed_version) {
        return {
            V::NotUsed, 0,
            fmt::format("{} is another version than the install's {}", envelope.client->version, installed_version)};
    }
    if (input.documented_enums.empty()) {
        return {V::NotUsed, 0, "the install's API docs aren't loaded, so its enums can't be compared with them"};
    }
    std::size_t compared = 0;
    std::vector<std::string> differences;
    for (const auto& [name, values] : input.documented_enums) {
        // Skips a table such as FooMeta when Foo is documented too, so it neither counts as
        // compared nor causes a difference. A FooMeta without a Foo is compared like the rest.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, "Meta") == 0 &&
            input.documented_enums.count(name.substr(0, name.size() - 4))) {
            continue;
        }
        auto recorded = payload.enums.find(name);
        // What only one side has isn't a difference, for tables here and for single values below:
        // only a number known to both can disagree.
        if (recorded == payload.enums.end()) continue;
        ++compared;
        for (const auto& [value_name, documented] : values) {
            auto field = recorded->second.find(value_name);
            if (field == recorded->second.end()) continue;
            // Recorded numbers are doubles, so the documented one is converted, and a recorded 3.0
            // equals a documented 3.
            if (field->second != static_cast<double>(documented)) {
                differences.push_back(
                    fmt::format("Enum.{}.{} {} -> {}", name, value_name, shortest_number(field->second), documented));
            }
        }
    }
    if (!differences.empty()) {
        // Names at most five differences so that the log line stays readable: of seven, five are
        // written out, followed by ", and 2 more".
        std::vector<std::string> first(
            differences.begin(),
            differences.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, differences.size())));
        const std::string more =
            differences.size() > 5 ? fmt::format(", and {} more", differences.size() - 5) : std::string();
        return {
            V::NotUsed, 0,
            fmt::format("{} documented enum value(s) moved since: {}{}", differences.size(),
                        unicode::join(first, ", "), more)};
    }
    // No differences prove nothing when no table was compared, so that case is refused as well.
    if (compared == 0) return {V::NotUsed, 0, "it has none of the enums the install's docs give values for to compare"};
    return {V::SameVersionMatched, compared, {}};
}

std::uint32_t round_pixels(double value) {
    const double rounded = std::round(value);
    if (rounded <= 0) return 0;
    if (rounded >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(rounded);
}

// What every step of reading the engine values works from.
struct EngineValuesImport {
    // The reference members point at import_engine_values' arguments and locals, so this struct is
    // good only during that call. Steps take it as const, yet can write through out and log, since
    // constness doesn't reach through a reference.
    const EngineValuesPayload& payload;
    const std::string& file;
    const CompanionImportInput& input;
    ClientMatch match;
    // The recording's client as the log names it.
    std::string desc;
    // Decided once for the whole recording, so the groups bound to a build are taken or refused
    // together.
    EnumsVerdict verdict;
    // Added to the read lines of the values the verdict lets in.
    std::string enums_note;
    ImportedRecordings& out;
    ImportLog& log;
};

// Adds the verdict to the status entry, which it finds by its display name. The name must
// therefore stay the same as the one import_companion_recordings gives the entry; with another
// name the loop would quietly change nothing.
void note_enums_verdict(const EnumsVerdict& verdict, CompanionImportStatus& status) {
    for (auto& entry : status.data_types) {
        if (entry.name != "Engine values") continue;
        switch (verdict.kind) {
            case EnumsVerdict::Kind::SameBuild: entry.note.reset(); break;
            case EnumsVerdict::Kind::SameVersionMatched:
                entry.note =
                    "Its enums and constants are used: it's a build of the same version, and its documented "
                    "enums match the install's.";
                break;
            case EnumsVerdict::Kind::NotUsed:
                entry.note = fmt::format("Its enums and constants aren't used: {}.", verdict.reason);
                break;
        }
    }
}

// The facts of the machine and client that hold whatever build recorded them.
void import_client_facts(const EngineValuesImport& in) {
    // None of these groups asks for the client match or the enums verdict. An empty group leaves
    // its part of the output as it was and logs nothing.
    const EngineValuesPayload& payload = in.payload;
    if (!payload.locales.empty()) {
        in.log.line(
            fmt::format("Read {} locale(s) the client offers ({} with the restrictions ignored) from {}; "
                        "GetAvailableLocaleInfo answers with them.",
                        payload.locales.size(), payload.all_locales.size(), in.file));
        // Both lists hang on the first one: without locales, all_locales isn't taken either.
        in.out.locales = payload.locales;
        in.out.all_locales = payload.all_locales;
    }
    if (!payload.graphics_apis.empty()) {
        in.log.line(
            fmt::format("Read the graphics APIs this machine supports ({}) from {}; GetGraphicsAPIs answers with them.",
                        unicode::join(payload.graphics_apis, ", "), in.file));
        in.out.graphics_apis = payload.graphics_apis;
    }
    if (!payload.global_strings.empty()) {
        in.log.line(
            fmt::format("Read {} global string(s) the install keeps encrypted from {}; they're set where the "
                        "install has none.",
                        payload.global_strings.size(), in.file));
        in.out.global_strings = payload.global_strings;
    }
}

// The game's display, when its sizes are sound: the UI scale follows from
// the 768-unit UI height the client fits to the screen.
void import_display(const EngineValuesImport& in) {
    // One unsound number drops the whole display, since the scale and the logged sizes are worked
    // out from all of them together. The lower bound of 1 also keeps the divisions below away from
    // zero.
    const auto& display = in.payload.display;
    if (!display || !std::isfinite(display->physical_width) || !std::isfinite(display->physical_height) ||
        display->physical_width < 1 || display->physical_height < 1 || !std::isfinite(display->ui_height) ||
        display->ui_height < 1) {
        return;
    }
    const std::uint32_t height_px = round_pixels(display->physical_height);
    const std::uint32_t width_px = round_pixels(display->physical_width);
    // The smallest scale allowed is the one that maps a UI unit to one pixel, but never more than
    // 0.5: a height of 1080 gives 0.71 and so 0.5, and a height of 2160 gives 0.36.
    const float low = std::min(768.0f / static_cast<float>(std::max<std::uint32_t>(height_px, 1)), 0.5f);
    // The scale is kept between low and 1.5: a UI height of 1200 gives 0.64, while 400 would give
    // 1.92 and is held at 1.5.
    const float scale = std::min(1.5f, std::max(low, 768.0f / static_cast<float>(display->ui_height)));
    // Worked out again from the clamped scale, so the log shows the size that this scale really
    // gives. For 2560 by 1440 pixels at a scale of 0.64 that is 2133 by 1200. These two sizes are
    // only logged; the import keeps the pixels and the scale.
    const float ui_height = 768.0f / std::max(scale, 0.01f);
    const float ui_width = static_cast<float>(std::max<std::uint32_t>(width_px, 1)) /
                           static_cast<float>(std::max<std::uint32_t>(height_px, 1)) * ui_height;
    in.log.line(fmt::format("Read the game's display from {}: {}×{}, UIParent {:.0f}×{:.0f} (UI scale {:.2f}).",
                            in.file, width_px, height_px, ui_width, ui_height, scale));
    in.out.display = ImportedDisplay{width_px, height_px, scale};
}

// Takes a present group of build-bound values only when the enums verdict
// lets them in, and says why not otherwise.
void import_if_build_fits(const EngineValuesImport& in, bool present, std::string used_line, std::string_view group,
                          auto&& take) {
    // The caller has already built used_line by now, even for an absent group, so building it must
    // not depend on the group being there.
    if (!present) return;
    if (in.verdict.used()) {
        in.log.line(std::move(used_line));
        // Runs at once, before this function returns, so callers can pass a lambda that captures
        // their locals by reference.
        take();
    } else {
        // A refused group isn't copied, so its field in the output keeps the value it had.
        in.log.line(
            fmt::format("The {} in {} were recorded on {}, not the install's {}, so they aren't used: {}. Log in "
                        "with {} to record this build's.",
                        group, in.file, in.desc, in.input.mounted_version, in.verdict.reason, kCompanionName));
    }
}

// The three groups are tested for presence one by one but share the verdict, so a recording that
// lacks one of them still gives the others.
void import_constant_tables(const EngineValuesImport& in) {
    const EngineValuesPayload& payload = in.payload;
    import_if_build_fits(in, !payload.constants.empty(),
                         fmt::format("Read {} engine LE_* constants from {}{}; they answer instead of placeholders.",
                                     payload.constants.size(), in.file, in.enums_note),
                         "engine LE_* constants", [&] { in.out.engine_constants = payload.constants; });
    import_if_build_fits(
        in, !payload.enums.empty(),
        fmt::format("Read {} engine Enum tables from {}{}; the ones the API docs don't give answer instead of "
                    "placeholders.",
                    payload.enums.size(), in.file, in.enums_note),
        "engine Enum values", [&] { in.out.enums = payload.enums; });
    import_if_build_fits(
        in, !payload.constant_tables.empty(),
        fmt::format("Read {} engine Constants tables from {}{}; the documented constants the install doesn't give "
                    "answer instead of placeholders.",
                    payload.constant_tables.size(), in.file, in.enums_note),
        "engine Constants values", [&] {
            // The strings travel with the tables: they are taken only when there are constant
            // tables, and under the same verdict.
            in.out.constant_tables = payload.constant_tables;
            in.out.constant_strings = payload.constant_strings;
        });
}

// Specializations and engine calls hold across builds of one client, so
// only another client's are refused.
void import_client_recordings(const EngineValuesImport& in) {
    const EngineValuesPayload& payload = in.payload;
    if (!payload.specializations.empty()) {
        // A recording without a known client isn't refused here, unlike in the enums verdict; it
        // goes on to the branch below and gets the caution.
        if (in.match.kind == Kind::OtherClient) {
            in.log.line(
                fmt::format("The class specializations in {} were recorded on {}, another client, so they aren't "
                            "used; log in with {} to record this client's.",
                            in.file, in.desc, kCompanionName));
        } else {
            // Keyed again by class id, the form the recordings keep them in.
            in.out.class_specializations = specializations_by_class_id(payload.specializations);
            const std::string caution =
                in.match.kind == Kind::Same
                    ? std::string()
                    : fmt::format(" (recorded on {}; a specialization added since is missing)", in.desc);
            in.log.line(fmt::format("Read {} classes' specializations from {}{}.", payload.specializations.size(),
                                    in.file, caution));
        }
    }
    // Tested apart from the specializations, so either group can be missing without holding back
    // the other.
    if (!payload.calls.empty()) {
        if (in.match.kind == Kind::OtherClient) {
            in.log.line(
                fmt::format("The engine calls in {} were recorded on {}, another client, so they aren't used; log "
                            "in with {} to record this client's.",
                            in.file, in.desc, kCompanionName));
        } else {
            in.out.engine_calls = payload.calls;
            const std::string caution =
                in.match.kind == Kind::Same
                    ? std::string()
                    : fmt::format(" (recorded on {}; record this build's if they changed)", in.desc);
            in.log.line(
                fmt::format("Read {} engine calls from {}{}.", payload.calls.functions.size(), in.file, caution));
        }
    }
}

void import_static_constants_and_diminish(const EngineValuesImport& in) {
    const EngineValuesPayload& payload = in.payload;
    // Presence means that the recording has this group, even with nothing in it. The sentence is
    // built before that is tested, which is why the count has its own check for a missing group.
    import_if_build_fits(
        in, payload.static_constants.has_value(),
        fmt::format("Read {} engine static constants from {}{}; RegisterStaticConstants fills Blizzard's table with "
                    "them.",
                    payload.static_constants ? payload.static_constants->size() : 0, in.file, in.enums_note),
        "engine static constants", [&] { in.out.static_constants = payload.static_constants; });
    // Written out instead of going through import_if_build_fits, because the sentence reads
    // several fields of the group and so can be built only once it is known to be there. The rule
    // is the same: the verdict decides.
    if (!payload.spell_diminish) return;
    const auto& diminish = *payload.spell_diminish;
    if (in.verdict.used()) {
        in.log.line(fmt::format(
            "Read the diminishing returns system ({}, {} categories) from {}{}; C_SpellDiminish "
            "answers with it.",
            diminish.supported ? "supported" : "not supported", diminish.categories.size(), in.file, in.enums_note));
        in.out.spell_diminish = diminish;
    } else {
        in.log.line(
            fmt::format("The diminishing returns categories in {} were recorded on {}, not the install's {}, so "
                        "they aren't used: {}. Log in with {} to record this build's.",
                        in.file, in.desc, in.input.mounted_version, in.verdict.reason, kCompanionName));
    }
}

// The build's own values (its date and descriptions) are left out unless the
// recording is of this very build; the render scale limits hold anyway.
void import_build_values(const EngineValuesImport& in, const CompanionEnvelope& envelope) {
    // A copy, because the payload is const and entries may be erased from it below.
    std::map<std::string, EngineValue> values = in.payload.values;
    // Everything but the very same build loses these three, which includes a recording whose
    // client isn't known. Erasing a key that isn't there does nothing.
    if (in.match.kind != Kind::Same) {
        values.erase("buildDate");
        values.erase("localizedVersion");
        values.erase("buildInfo");
        // Names whichever part differs: the client when the recording comes from another one,
        // otherwise the install's version.
        const std::string that = in.match.kind == Kind::OtherClient
                                     ? fmt::format("the mounted {}", client_display_name(in.input.mounted_target))
                                     : fmt::format("the install's {}", in.input.mounted_version);
        in.log.line(
            fmt::format("The engine values in {} were recorded on {}, not {}; the render scale limits are used "
                        "anyway, GetBuildInfo's date and descriptions aren't. Log in with {} to record this build's.",
                        in.file, in.desc, that, kCompanionName));
    }
    // Collected after the erasing, so the log lists only the values that are really used.
    std::vector<std::string> names;
    for (const auto& [name, value] : values) names.push_back(name);
    in.log.line(fmt::format("Read engine values recorded on {}{} from {}: {}.", in.desc, out_of_date_note(envelope),
                            in.file, unicode::join(names, ", ")));
    in.out.engine_values = std::move(values);
}

// Checks that the section can be used, works out the match and the verdict once, and runs the
// steps with them. A missing, empty or unreadable section ends here with a log line and leaves the
// output and the status untouched.
void import_engine_values(const std::optional<PayloadSection<EngineValuesPayload>>& section, const std::string& file,
                          const CompanionImportInput& input, CompanionImportStatus& status, ImportedRecordings& out,
                          ImportLog& log) {
    // A section without plain values counts as not recorded yet, so its other groups, such as
    // enums or locales, aren't looked at either.
    if (!section || (section->outcome && section->outcome->values.empty())) {
        log.line(
            fmt::format("{} has no engine values yet (the render scale limits, GetBuildInfo's date); log in with {} "
                        "{} to record them.",
                        file, kCompanionName, kCompanionVersion));
        return;
    }
    if (!section->outcome) {
        log.line(fmt::format(
            "The engine values in {} can't be read ({}), so they aren't used; record them again with {} {}.", file,
            section->outcome.error(), kCompanionName, kCompanionVersion));
        return;
    }
    const EngineValuesPayload& payload = *section->outcome;
    const CompanionEnvelope& envelope = section->envelope;
    const ClientMatch match = judge_recording_client(envelope.client, input.mounted_version, input.mounted_target);
    const std::string desc = describe_recording_client(envelope.client, match);
    const EnumsVerdict verdict = enums_verdict(payload, envelope, match, input);
    // Stays empty for the same build, where the numbers need no explanation. It starts with a
    // space because it is put right after the file name.
    std::string enums_note =
        verdict.kind == EnumsVerdict::Kind::SameVersionMatched
            ? fmt::format(
                  " (recorded on {}, a build of the same version: the {} enums the install's docs give values "
                  "for have the same numbers there)",
                  desc, verdict.compared)
            : std::string();
    // Only the note is moved in; desc and the verdict are copied, so the verdict can still be read
    // on the next line.
    const EngineValuesImport in{payload, file, input, match, desc, verdict, std::move(enums_note), out, log};

    note_enums_verdict(verdict, status);
    import_client_facts(in);
    import_display(in);
    import_constant_tables(in);
    import_client_recordings(in);
    import_static_constants_and_diminish(in);
    // The only step that also needs the envelope, for its out of date note.
    import_build_values(in, envelope);
}

// Where the player is told how the companion gets into the client.
std::string install_advice_of(const CompanionImportInput& input) {
    // A part of a sentence, put after a colon or inside brackets by its callers, so it has no
    // capital and no full stop.
    return input.permission_granted
               ? "SKV installs it at each mount (see Settings > Companion addon)"
               : "give SKV permission in Settings > Companion addon to install it, or save a copy there and put it in "
                 "the client's Interface/AddOns yourself";
}

// Says when the installed companion is missing, another version than this
// program's, or out of date for the mounted client.
void note_installed_companion(const CompanionImportInput& input, const std::optional<std::string>& toc,
                              const std::optional<std::string>& installed, ImportLog& log) {
    // Only writes to the log: nothing found here keeps the recordings from being read afterwards.
    const std::string addons = utf8_of_path(input.client_folder / "Interface" / "AddOns");
    // Any difference in the version is reported, a newer copy as well as an older one. Only the
    // closing remark depends on whether the minor version is the same.
    if (installed && *installed != kCompanionVersion) {
        const char* verdict = same_companion_minor_version(*installed)
                                  ? "A patch version records the same data format, so its recordings stay current."
                                  : "What it recorded is used, flagged out of date.";
        const char* advice =
            input.permission_granted
                ? "SKV doesn't replace a copy it didn't write without asking: see Settings > Companion addon"
                : "give SKV permission in Settings > Companion addon to update it";
        log.line(fmt::format("The installed {} in {} is {}, but this SKV is {}: {}. {}", kCompanionName, addons,
                             *installed, kCompanionVersion, advice, verdict));
    } else if (!installed) {
        log.line(
            fmt::format("{} isn't installed in {}: {}, then log in once to record what the install doesn't have "
                        "(CVar defaults, engine values).",
                        kCompanionName, addons, install_advice_of(input)));
    }

    // The interface check below needs the TOC's text. It runs whether or not the version matched,
    // since a copy of the right version can still miss this client.
    if (!toc) return;
    auto interface = parse_dotted_version(input.mounted_version);
    // A mounted version that can't be parsed gives nothing to compare, so the log makes no claim.
    if (!interface) return;
    const auto values = toc_interface_values(*toc);
    // Needs an exact match: one listed value must equal the number of the mounted version, and a
    // nearby one isn't enough.
    if (std::find(values.begin(), values.end(), *interface) != values.end()) return;
    log.line(
        fmt::format("The installed {0}'s ## Interface ({1}) doesn't list this client's {2} ({3}): the "
                    "client calls it out "
                    "of date and doesn't load it unless out of date addons are allowed, so it records "
                    "nothing there. Add "
                    "{2} to examples/{0}/{0}.toc, and SKV installs it again (#265).",
                    kCompanionName, values.empty() ? std::string("none") : unicode::join(values, ", "), *interface,
                    input.mounted_version));
}

// CVar defaults are used whatever client or build they come from; a mismatch only adds a line to
// the log. This is looser than for enums, which are refused when the build doesn't fit.
void import_cvar_defaults(const std::optional<PayloadSection<CvarDefaultsPayload>>& cvars, const std::string& file,
                          const CompanionImportInput& input, ImportedRecordings& out, ImportLog& log) {
    if (cvars && cvars->outcome && !cvars->outcome->values.empty()) {
        const ClientMatch match =
            judge_recording_client(cvars->envelope.client, input.mounted_version, input.mounted_target);
        const std::string desc = describe_recording_client(cvars->envelope.client, match);
        if (match.kind == Kind::OtherClient) {
            log.line(
                fmt::format("The CVar defaults in {0} were recorded on the {1} client, not the mounted {2}; they're "
                            "used anyway, flagged. Log in with {3} on {2} to record its own.",
                            file, desc, client_display_name(input.mounted_target), kCompanionName));
        } else if (match.kind != Kind::Same) {
            // Reached for another build of the same client and for a recording whose client isn't
            // known.
            log.line(
                fmt::format("The CVar defaults in {} were recorded on {}, not the install's {}; they're used anyway. "
                            "Log in with {} to record this build's.",
                            file, desc, input.mounted_version, kCompanionName));
        }
        log.line(fmt::format("Read {} CVar defaults recorded on {}{} from {}; GetCVar answers with them.",
                             cvars->outcome->values.size(), desc, out_of_date_note(cvars->envelope), file));
        // Copied only for a section that can be read and isn't empty, so both branches below leave
        // the output without defaults.
        out.cvar_defaults = cvars->outcome->values;
    } else if (cvars && !cvars->outcome) {
        log.line(fmt::format(
            "The CVar defaults in {} can't be read ({}), so they aren't used; record them again with {} {}.", file,
            cvars->outcome.error(), kCompanionName, kCompanionVersion));
    } else {
        // Covers a missing section and one that can be read but is empty; either way the cure is
        // to log in again.
        log.line(fmt::format("{} has no CVar defaults yet; log in with {} (and log out or /reload) to record them.",
                             file, kCompanionName));
    }
}

// Characters are taken whatever client recorded them, and only offered: loading one is a separate
// choice. A missing section and a readable one without characters both log nothing.
void import_recorded_characters(const std::optional<PayloadSection<CharactersPayload>>& characters,
                                const std::string& file, CompanionImportResult& result, ImportLog& log) {
    if (characters && characters->outcome) {
        std::vector<std::string> names;
        for (const auto& [key, record] : characters->outcome->characters) {
            result.recorded_characters.push_back(record);
            // The same text that apply_character_choice compares a choice with, so the log shows
            // the names as they can be picked.
            names.push_back(format_name_realm(record));
        }
        if (!names.empty()) {
            log.line(
                fmt::format("Read {} recorded character(s){} from {}: {}. Pick one in the Scenarios panel to load it "
                            "into the world.",
                            names.size(), out_of_date_note(characters->envelope), file, unicode::join(names, ", ")));
        }
    } else if (characters) {
        log.line(
            fmt::format("The recorded characters in {} can't be read ({}), so they aren't used; record them again "
                        "with {} {}.",
                        file, characters->outcome.error(), kCompanionName, kCompanionVersion));
    }
}

void import_recorded_key_bindings(const std::optional<PayloadSection<KeyBindingsPayload>>& bindings,
                                  const std::string& file, CompanionImportResult& result, ImportLog& log) {
    if (bindings && bindings->outcome) {
        // Copied before the test for emptiness, which only decides whether there is something to
        // log.
        result.recorded_key_bindings = bindings->outcome->characters;
        if (!result.recorded_key_bindings.empty()) {
            log.line(fmt::format("Read the key bindings of {} recorded character(s){} from {}.",
                                 result.recorded_key_bindings.size(), out_of_date_note(bindings->envelope), file));
        }
    } else if (bindings) {
        log.line(
            fmt::format("The recorded key bindings in {} can't be read ({}), so they aren't used; record them again "
                        "with {} {}.",
                        file, bindings->outcome.error(), kCompanionName, kCompanionVersion));
    }
}

// What was read, together with the path it came from, which the later log lines name.
struct CompanionSaves {
    std::string file;
    CompanionImport saves;
};

// Reads the companion's SavedVariables file; nothing when it is missing or
// unreadable, which the log then explains.
std::optional<CompanionSaves> read_companion_saves(const CompanionImportInput& input,
                                                   const std::optional<std::string>& installed, ImportLog& log) {
    const std::filesystem::path& client = input.client_folder;
    // A missing file is the normal state before the first recording, so the line explains what to
    // do instead of reporting an error. With the companion installed, a login is all that is left;
    // otherwise the advice on installing it is given.
    const auto found = find_saved_variables_file(client, kCompanionName);
    if (!found) {
        log.line(
            fmt::format("No CVar defaults recorded: the client's defaults aren't in the install, so engine CVars the "
                        "player never changed are nil. Log in once with {} in {} to record them ({}).",
                        kCompanionName, utf8_of_path(client),
                        installed ? std::string("it's installed") : install_advice_of(input)));
        return std::nullopt;
    }
    const std::string file = utf8_of_path(*found);
    // The cap refuses a file too large to be the companion's.
    auto text = read_text_file(*found, kMaxSavedVariablesSize);
    if (!text) {
        log.line(fmt::format("Couldn't read the CVar defaults in {}: {}", file, text.error().text()));
        return std::nullopt;
    }
    auto parsed = lua::parse_companion_saved_variables(*text);
    if (!parsed) {
        log.line(fmt::format("Couldn't read the CVar defaults in {}: {}", file, parsed.error()));
        return std::nullopt;
    }
    // These problems cost only the parts they name; the rest of the file is still used. Only a
    // failed parse above gives up the whole file.
    for (const std::string& problem : parsed->errors) log.line(fmt::format("{}: {}; skipped.", file, problem));
    // A type this program doesn't know is a reason to tell the player, not a failure: the known
    // types beside it are still imported.
    if (auto newer = unsupported_envelope_types(*parsed); !newer.empty()) {
        log.line(fmt::format("{} has data types this SKV doesn't know ({}), from a newer {}; skipped.", file,
                             unicode::join(newer, ", "), kCompanionName));
    }
    return CompanionSaves{file, std::move(parsed).value()};
}

}  // namespace

// Recordings with nothing in them. Given to apply_imported_recordings, they put an empty value in
// place of each recording that function sets.
ImportedRecordings empty_recordings() { return ImportedRecordings{}; }

// Reads everything and returns it without changing a world. Problems end up in the dev log and the
// status, not in an error: with no readable file the result still carries the status and has empty
// recordings.
CompanionImportResult import_companion_recordings(const CompanionImportInput& input, DevLog& dev_log) {
    ImportLog log{dev_log};
    CompanionImportResult result;
    const auto toc = read_installed_companion_toc(input.client_folder);
    const std::optional<std::string> installed = toc ? toc_version(*toc) : std::nullopt;
    note_installed_companion(input, toc, installed, log);

    CompanionImportStatus& status = result.status;
    status.mounted_version = input.mounted_version;
    status.mounted_target = input.mounted_target;
    // Lists the data types up front, so that the early return below still shows all five, each
    // without a recording. The names are repeated further down and must stay the same there.
    for (const char* name : {"CVar defaults", "Engine values", "Encounter timelines", "Characters", "Key bindings"}) {
        status.data_types.push_back({name, {}, {}, std::nullopt, std::nullopt, ClientMatch::no_client()});
    }
    status.installed_version = installed;
    // Set before the file is read: it is about the client, not about whether recordings were
    // found.
    status.mounted = true;

    const std::optional<CompanionSaves> read = read_companion_saves(input, installed, log);
    if (!read) return result;
    const std::string& file = read->file;
    const auto cvars = read_cvar_defaults_payload(read->saves);
    const auto engine = read_engine_values_payload(read->saves);
    const auto timelines = read_encounter_timelines_payload(read->saves);
    const auto characters = read_characters_payload(read->saves);
    const auto bindings = read_key_bindings_payload(read->saves);

    // Replaces the placeholder entries, so it has to come before import_engine_values, which
    // writes its note into one of these. Encounter timelines get only their status here; no import
    // step below takes them.
    status.data_types = {
        status_entry("CVar defaults", cvars, input,
                     [](const CvarDefaultsPayload& p) { return fmt::format("{} defaults", p.values.size()); }),
        status_entry("Engine values", engine, input,
                     [](const EngineValuesPayload& p) { return fmt::format("{} values", p.values.size()); }),
        status_entry(
            "Encounter timelines", timelines, input,
            [](const EncounterTimelinesPayload& p) { return fmt::format("{} encounter(s)", p.recordings.size()); }),
        status_entry("Characters", characters, input,
                     [](const CharactersPayload& p) { return fmt::format("{} character(s)", p.characters.size()); }),
        status_entry("Key bindings", bindings, input,
                     [](const KeyBindingsPayload& p) { return fmt::format("{} character(s)", p.characters.size()); }),
    };

    import_cvar_defaults(cvars, file, input, result.recordings, log);
    import_recorded_characters(characters, file, result, log);
    import_recorded_key_bindings(bindings, file, result, log);
    // Gets the status besides the recordings, since the verdict on the enums is shown there too.
    import_engine_values(engine, file, input, status, result.recordings, log);
    return result;
}

// Turns bindings stored as a command with its keys into pairs of key and command: JUMP with SPACE
// and NUMPAD0 becomes (SPACE, JUMP) and (NUMPAD0, JUMP). A command without keys leaves no pair,
// but a character without bindings still gets an entry.
std::map<std::string, RecordedKeyBindings> wtf_recorded_key_bindings(
    const std::map<std::string, RecordedBindings>& recorded) {
    std::map<std::string, RecordedKeyBindings> out;
    for (const auto& [character, record] : recorded) {
        RecordedKeyBindings bindings;
        // A missing or negative time is left unset, since the cast would turn -1 into a huge
        // unsigned number.
        if (record.recorded && *record.recorded >= 0) bindings.recorded = static_cast<std::uint64_t>(*record.recorded);
        bindings.binding_set = record.binding_set;
        for (const auto& [command, keys] : record.bindings) {
            for (const auto& key : keys) bindings.bindings.emplace_back(key, command);
        }
        out.emplace(character, std::move(bindings));
    }
    return out;
}

// Sets each of these recordings, empty ones included, so that what an earlier import left in the
// world doesn't stay beside the new one. The display isn't handed over here.
void apply_imported_recordings(lua::World& world, const ImportedRecordings& recordings) {
    auto& stores = world.stores();
    world.set_recorded_cvar_defaults(recordings.cvar_defaults);
    stores.recorded_engine_values.replace(recordings.engine_values);
    stores.recorded_engine_constants.replace(recordings.engine_constants);
    stores.recorded_enums.replace(recordings.enums);
    stores.recorded_constant_tables.replace(recordings.constant_tables);
    stores.recorded_constant_strings.replace(recordings.constant_strings);
    // Both lists go in one call, as they were imported together.
    world.set_recorded_locales(recordings.locales, recordings.all_locales);
    stores.recorded_graphics_apis.replace(recordings.graphics_apis);
    stores.recorded_spell_diminish.replace(recordings.spell_diminish);
    stores.recorded_class_specs.replace(recordings.class_specializations);
    stores.recorded_engine_calls.replace(recordings.engine_calls);
    stores.recorded_static_constants.replace(recordings.static_constants);
    stores.recorded_global_strings.replace(recordings.global_strings);
}

}  // namespace skv
