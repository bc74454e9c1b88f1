/*
 * Turns the saved data of a companion addon into envelopes keyed by their type.
 * import_companion_envelope first reads the current layout under "data", then fills gaps from two
 * older layouts: values kept directly under a type id, and a bare list of timeline events. Older
 * data is wrapped into the same envelope shape and marked legacy, so later code handles a single
 * form. Payload values pass through convert_envelope_value on each of these paths.
 */
#include "skv/core/companion_envelope.h"

#include <cmath>
#include <limits>

#include "skv/core/companion_envelope_json.h"
#include "skv/core/json_value.h"

namespace skv {

namespace {

// The types that unsupported_envelope_types doesn't report; the names compare exactly, case
// included.
constexpr std::string_view kReadTypes[] = {"characters", "keyBindings", "cvarDefaults", "engineValues",
                                           "encounterTimelines"};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A header value of an older layout as text: a text as it is, a number in
// its JSON form, anything else empty.
std::string header_text(const JsonValue* value) {
    // A missing member and one of another kind, such as a boolean or a table, both end as empty
    // text, so a damaged header doesn't lose the values beside it.
    if (!value) return {};
    switch (value->kind()) {
        case JsonValue::Kind::String: return value->as_string();
        case JsonValue::Kind::Unsigned: return std::to_string(value->as_unsigned());
        case JsonValue::Kind::Signed: return std::to_string(value->as_signed());
        case JsonValue::Kind::Float: return format_json_float(value->as_float());
        default: return {};
    }
}

std::optional<std::uint32_t> header_interface(const JsonValue* value) {
    // Negative and fractional numbers are other kinds, so they count as no interface number.
    if (!value || value->kind() != JsonValue::Kind::Unsigned) return std::nullopt;
    // A number beyond 32 bits is no interface number rather than a wrapped one.
    if (value->as_unsigned() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value->as_unsigned());
}

std::optional<std::int64_t> header_time(const JsonValue* value) {
    if (!value) return std::nullopt;
    if (value->kind() == JsonValue::Kind::Signed) return value->as_signed();
    // An unsigned number above the int64 maximum gives no time, since the cast would turn it into
    // a negative one.
    if (value->kind() == JsonValue::Kind::Unsigned &&
        value->as_unsigned() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value->as_unsigned());
    }
    return std::nullopt;
}

// The envelope that an older layout kept directly under its type id.
CompanionEnvelope envelope_from_older_layout(std::string_view type, const JsonValue& saved) {
    CompanionEnvelope envelope;
    envelope.type = std::string(type);
    envelope.schema = 1;
    envelope.legacy = true;
    envelope.client = CompanionClient{};
    // Stays a default JsonValue when saved isn't an object or has no "values", so the payload
    // still gets its "values" member.
    JsonValue values;
    if (saved.is_object()) {
        const JsonObject& table = saved.as_object();
        envelope.client->version = header_text(table.find("version"));
        envelope.client->build = header_text(table.find("build"));
        envelope.client->interface = header_interface(table.find("interface"));
        envelope.recorded = header_time(table.find("recorded"));
        if (const JsonValue* saved_values = table.find("values")) values = convert_envelope_value(*saved_values);
    }
    JsonObject payload;
    payload.set("values", std::move(values));
    envelope.payload = std::move(payload);
    return envelope;
}

// The encounter number of a legacy ENCOUNTER_START payload: the text before
// its first comma, trimmed, as a decimal u32 with an optional "+".
std::optional<std::uint32_t> legacy_encounter_id(std::string_view payload) {
    // Without a comma find gives npos, and substr then takes the whole text. A payload of " +12
    // ,abc" is cut to " +12 ", trimmed to "+12" and read as 12.
    std::string_view text = payload.substr(0, payload.find(','));
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so number is below 2^32 before the next multiplication and the
        // 64-bit arithmetic can't overflow.
        if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(number);
}

// Wraps the whole event list as a single recording. Its encounter number comes from the first
// ENCOUNTER_START event.
CompanionEnvelope envelope_from_legacy_timeline(const JsonArray& events) {
    JsonValue encounter_id;
    for (const JsonValue& event : events) {
        if (!event.is_object()) continue;
        const JsonValue* name = event.as_object().find("event");
        if (!name || !name->is_string() || name->as_string() != "ENCOUNTER_START") continue;
        const JsonValue* payload = event.as_object().find("payload");
        if (payload && payload->is_string()) {
            if (auto id = legacy_encounter_id(payload->as_string())) encounter_id = JsonValue(*id);
        }
        // Leaves the loop even when the payload gave no number: a later ENCOUNTER_START isn't
        // tried, and encounterID keeps its default value.
        break;
    }
    JsonObject recording;
    recording.set("encounterID", std::move(encounter_id));
    recording.set("events", convert_envelope_value(JsonValue(events)));
    JsonObject payload;
    payload.set("recordings", JsonArray{JsonValue(std::move(recording))});

    CompanionEnvelope envelope;
    envelope.type = "encounterTimelines";
    envelope.schema = 1;
    envelope.legacy = true;
    envelope.payload = std::move(payload);
    return envelope;
}

}  // namespace

// Copies a value, going down through arrays and objects, and replaces each infinity or NaN with a
// default JsonValue, as JSON has no number form for them. Array positions stay: the second of
// three elements is still the second after being replaced.
JsonValue convert_envelope_value(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Float:
            return std::isfinite(value.as_float()) ? value : JsonValue();
        case JsonValue::Kind::Array: {
            JsonArray array;
            array.reserve(value.as_array().size());
            for (const JsonValue& element : value.as_array()) array.push_back(convert_envelope_value(element));
            return array;
        }
        case JsonValue::Kind::Object: {
            JsonObject object;
            for (const JsonMember& member : value.as_object()) {
                object.set(member.key, convert_envelope_value(member.value));
            }
            return object;
        }
        default: return value;
    }
}

CompanionImport import_companion_envelope(const std::optional<JsonValue>& database,
                                          const std::optional<JsonValue>& timelines) {
    CompanionImport import;
    // Stays null for a database that is missing or not an object; the steps below then skip it,
    // while the timelines can still be imported.
    const JsonObject* saved = database && database->is_object() ? &database->as_object() : nullptr;

    if (const JsonValue* data = saved ? saved->find("data") : nullptr; data && data->is_object()) {
        for (const JsonMember& entry : data->as_object()) {
            auto envelope = read_json_value<CompanionEnvelope>(entry.value);
            if (!envelope) {
                import.errors.push_back(entry.key + ": not a data type envelope (" + envelope.error().text() + ")");
                // A bad entry is reported under its key and skipped, so the others are still
                // imported.
                continue;
            }
            envelope->payload = convert_envelope_value(envelope->payload);
            // Filed under its own type: of two entries of one type, the later key wins.
            std::string type = envelope->type;
            import.envelopes.insert_or_assign(std::move(type), std::move(*envelope));
        }
    }

    for (std::string_view type : {std::string_view("cvarDefaults"), std::string_view("engineValues")}) {
        // Runs after the "data" pass so that an envelope in the current layout wins over an older
        // one of the same type.
        if (import.envelopes.count(type) || !saved) continue;
        if (const JsonValue* older = saved->find(type)) {
            import.envelopes.insert_or_assign(std::string(type), envelope_from_older_layout(type, *older));
        }
    }

    // The older event list counts only when no encounterTimelines envelope was read above. An
    // empty list makes no envelope, rather than one with an empty recording.
    if (!import.envelopes.count("encounterTimelines") && timelines && timelines->is_array() &&
        !timelines->as_array().empty()) {
        import.envelopes.insert_or_assign("encounterTimelines", envelope_from_legacy_timeline(timelines->as_array()));
    }
    return import;
}

// Compares the type each envelope is filed under with the known names. The envelopes themselves
// stay in the import.
std::vector<std::string> unsupported_envelope_types(const CompanionImport& import) {
    std::vector<std::string> types;
    for (const auto& entry : import.envelopes) {
        bool read = false;
        for (std::string_view known : kReadTypes) read = read || entry.first == known;
        if (!read) types.push_back(entry.first);
    }
    return types;
}

}  // namespace skv
