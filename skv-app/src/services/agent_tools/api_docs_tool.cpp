/*
 * Answers a name lookup in the client's API documentation as JSON. The index is built from the
 * mounted storage and kept in the caller's cache; a lookup then lowers the asked name and tries it
 * for a full match among functions, events, enums, structures and constants. When nothing matches
 * in full, the answer is instead a limited list of names that contain the query. Matches with
 * fields also carry the structures and enums that those fields refer to.
 */
#include "skv/app/agent_tools/api_docs_tool.h"

#include <fmt/format.h>

#include "skv/casc/api_documentation.h"
#include "skv/lua/callbacks/api_docs.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace {

constexpr std::string_view kDefinedText =
    "SKV defines it: it answers from its simulation and the install (some calls may still log a noisy warning).";
constexpr std::string_view kStubbedText =
    "SKV doesn't answer it: a call returns the documented default and logs an [UNIMPLEMENTED API WARNING] in the "
    "dev log.";

// Returns a view into the text passed in, so that text must outlive the result. The comparison is
// exact, so both sides must be lower case already: "enum.powertype" gives "powertype", and
// "powertype" stays as it is.
std::string_view without_prefix(std::string_view lowered, std::string_view prefix) {
    if (lowered.substr(0, prefix.size()) == prefix) return lowered.substr(prefix.size());
    return lowered;
}

JsonValue field_list_json(const std::vector<lua::ApiParam>& fields) {
    JsonArray list;
    list.reserve(fields.size());
    for (const lua::ApiParam& field : fields) {
        JsonObject object;
        object.set("name", field.name);
        object.set("nilable", field.nilable);
        object.set("type", field.type);
        list.emplace_back(std::move(object));
    }
    return list;
}

JsonValue enum_values_json(const std::map<std::string, std::optional<std::int64_t>>& values) {
    JsonObject object;
    // A name without a number is kept with a default JsonValue, so it still shows up in the
    // answer.
    for (const auto& [name, value] : values) object.set(name, value ? JsonValue(*value) : JsonValue());
    return object;
}

// The name looked up and listed, and what it becomes for enums and constants.
struct AskedName {
    // The two queries below are views into this string, so it must be set first and not changed,
    // and the struct not copied or moved, while they are in use.
    std::string lowered;
    std::string_view enum_query;
    std::string_view constants_query;
};

JsonArray exact_matches(const lua::ApiDocs& index, const AskedName& asked, const FunctionProbe& probe) {
    JsonArray matches;
    for (const auto& [key, doc] : index.functions) {
        // Widget methods have a colon in their key and match with or without the part before it:
        // "Frame:Show" answers both "frame:show" and "show". Several widgets can share a method
        // name, so one query may give several matches.
        const std::size_t colon = key.find(':');
        const bool method = colon != std::string::npos;
        const bool matched = ascii::equals_ignoring_case(key, asked.lowered) ||
                             (method && ascii::equals_ignoring_case(std::string_view(key).substr(colon + 1), asked.lowered));
        if (!matched) continue;
        JsonObject match;
        match.set("kind", method ? "widget method" : "function");
        match.set("name", key);
        match.set("arguments", field_list_json(doc.arguments));
        match.set("returns", field_list_json(doc.returns));
        // Only plain functions are probed; when the probe gives no value, the match has no skv
        // entry, which differs from the stub text given for false.
        if (!method) {
            if (std::optional<bool> defined = probe(key)) match.set("skv", *defined ? kDefinedText : kStubbedText);
        }
        // Arguments and returns are joined so that a type used in both is described once.
        std::vector<lua::ApiParam> used = doc.arguments;
        used.insert(used.end(), doc.returns.begin(), doc.returns.end());
        match.set("types", api_doc_type_json(index, used));
        matches.emplace_back(std::move(match));
    }
    for (const auto& [key, payload] : index.events) {
        if (!ascii::equals_ignoring_case(key, asked.lowered)) continue;
        JsonObject match;
        match.set("kind", "event");
        match.set("name", key);
        match.set("payload", field_list_json(payload));
        match.set("types", api_doc_type_json(index, payload));
        matches.emplace_back(std::move(match));
    }
    for (const auto& [key, values] : index.enums) {
        // The index keys have no "Enum." in front, hence the stripped query; the name in the
        // answer gets it back.
        if (!ascii::equals_ignoring_case(key, asked.enum_query)) continue;
        JsonObject match;
        match.set("kind", "enum");
        match.set("name", "Enum." + key);
        match.set("values", enum_values_json(values));
        matches.emplace_back(std::move(match));
    }
    for (const auto& [key, fields] : index.structures) {
        if (!ascii::equals_ignoring_case(key, asked.lowered)) continue;
        JsonObject match;
        match.set("kind", "structure");
        match.set("name", key);
        match.set("fields", field_list_json(fields));
        match.set("types", api_doc_type_json(index, fields));
        matches.emplace_back(std::move(match));
    }
    for (const auto& [key, type] : index.constants) {
        if (!ascii::equals_ignoring_case(key, asked.constants_query)) continue;
        JsonObject match;
        match.set("kind", "constant");
        match.set("name", "Constants." + key);
        match.set("type", type);
        matches.emplace_back(std::move(match));
    }
    return matches;
}

struct ApiListing {
    std::string_view query;
    std::uint64_t found = 0;
    JsonArray names;
    std::uint64_t limit = 0;
};

// Counts every name that contains the query; lists them up to the limit.
void list_partial_api_match(ApiListing& listing, std::string_view kind, const std::string& display) {
    // The test is on the display name, so "enum.pow" finds "Enum.PowerType" though the key lacks
    // the prefix. An empty query is contained in every name and so counts them all.
    if (ascii::lowered(display).find(listing.query) == std::string::npos) return;
    ++listing.found;
    // found has already gone up, so it keeps the full count after the list is full.
    if (listing.names.size() >= listing.limit) return;
    JsonObject entry;
    entry.set("kind", kind);
    entry.set("name", display);
    listing.names.emplace_back(std::move(entry));
}

JsonValue partial_listing(const lua::ApiDocs& index, const AskedName& asked, std::uint64_t limit) {
    ApiListing listing{asked.lowered, 0, {}, limit};
    for (const auto& entry : index.functions) {
        const bool method = entry.first.find(':') != std::string::npos;
        list_partial_api_match(listing, method ? "widget method" : "function", entry.first);
    }
    for (const auto& entry : index.events) list_partial_api_match(listing, "event", entry.first);
    for (const auto& entry : index.enums) list_partial_api_match(listing, "enum", "Enum." + entry.first);
    for (const auto& entry : index.structures) list_partial_api_match(listing, "structure", entry.first);
    for (const auto& entry : index.constants) list_partial_api_match(listing, "constant", "Constants." + entry.first);

    const auto listed = static_cast<std::uint64_t>(listing.names.size());
    std::string note;
    if (listing.found == 0) {
        note = "No documented name contains that. The docs leave out Blizzard's Lua functions (FrameXML) and some "
               "engine globals.";
    } else if (listing.found <= listed) {
        note = "Ask with a full name for its details.";
    } else {
        // With a limit of 2 and 5 names found, this reads "The first 2 of 5 names"; a limit of 0
        // still gives the count.
        note = fmt::format("The first {} of {} names; ask with more of the name, or a full one for its details.",
                           listed, listing.found);
    }
    JsonObject answer;
    answer.set("found", listing.found);
    answer.set("names", std::move(listing.names));
    answer.set("note", std::move(note));
    return answer;
}

}  // namespace

Result<std::shared_ptr<const lua::ApiDocs>, std::string> api_docs_index(
    std::shared_ptr<const lua::ApiDocs>& cached, const std::shared_ptr<const CascStorage>& storage) {
    // Once filled, the cache wins even if storage is null or a different one, so the caller must
    // reset it when the install changes.
    if (cached) return cached;
    if (!storage) {
        return unexpected(std::string(
            "No World of Warcraft install is mounted, so there are no API docs to read: SKV reads them from the "
            "client's Blizzard_APIDocumentationGenerated"));
    }
    auto files = load_api_documentation(*storage);
    if (!files) return unexpected(fmt::format("The mounted client has no API documentation: {}", files.error().text()));
    std::vector<lua::ApiDocFile> doc_files;
    doc_files.reserve(files->files.size());
    for (auto& [name, text] : files->files) doc_files.push_back({name, std::move(text)});
    auto docs = lua::collect_api_documentation(doc_files);
    if (!docs) return unexpected(fmt::format("The API documentation couldn't be read: {}", docs.error()));
    // The cache is set only on success, so a failed read is tried again on the next call.
    cached = std::make_shared<const lua::ApiDocs>(std::move(docs).value());
    return cached;
}

// A structure wins over an enum of the same name, and types found in neither are left out. Only
// one level is followed: the types of a structure's own fields aren't expanded.
JsonValue api_doc_type_json(const lua::ApiDocs& index, const std::vector<lua::ApiParam>& fields) {
    JsonObject types;
    for (const lua::ApiParam& field : fields) {
        if (types.contains(field.type)) continue;
        if (auto structure = index.structures.find(field.type); structure != index.structures.end()) {
            JsonObject entry;
            entry.set("fields", field_list_json(structure->second));
            entry.set("kind", "structure");
            types.set(field.type, std::move(entry));
        } else if (auto found = index.enums.find(field.type); found != index.enums.end()) {
            JsonObject entry;
            entry.set("kind", "enum");
            entry.set("values", enum_values_json(found->second));
            types.set(field.type, std::move(entry));
        }
    }
    return types;
}

JsonValue api_docs_answer(const lua::ApiDocs& index, std::string_view name, std::uint64_t limit,
                          const FunctionProbe& probe) {
    AskedName asked;
    asked.lowered = ascii::lowered(name);
    asked.enum_query = without_prefix(asked.lowered, "enum.");
    asked.constants_query = without_prefix(asked.lowered, "constants.");

    JsonArray matches = exact_matches(index, asked, probe);
    if (matches.empty()) return partial_listing(index, asked, limit);
    JsonObject answer;
    answer.set("matches", std::move(matches));
    return answer;
}

}  // namespace skv
