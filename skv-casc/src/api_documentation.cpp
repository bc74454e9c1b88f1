#include "skv/casc/api_documentation.h"

#include <algorithm>
#include <charconv>

#include "skv/casc/casc_reader.h"
#include "skv/casc/casc_storage.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

constexpr std::string_view kDocumentationFolder = "Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\";
constexpr std::string_view kTableMarker = "APIDocumentation:AddDocumentationTable(";

constexpr std::string_view kStructureKind = "Type = \"Structure\"";
constexpr std::string_view kEnumerationKind = "Type = \"Enumeration\"";
constexpr std::string_view kConstantsKind = "Type = \"Constants\"";
constexpr std::string_view kScriptObjectKind = "Type = \"ScriptObject\"";
constexpr std::string_view kFunctionKind = "Type = \"Function\"";

std::string text_of(const Bytes& bytes) {
    return unicode::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The text's lines, each trimmed.
std::vector<std::string_view> trimmed_lines(std::string_view text) {
    std::vector<std::string_view> lines = unicode::split_lines(text);
    for (std::string_view& line : lines) line = unicode::trim(line);
    return lines;
}

// The rest of the line after the key, trimmed, without trailing commas.
std::string_view trimmed_value(std::string_view line, std::string_view key) {
    std::string_view value = unicode::trim(line.substr(key.size()));
    while (value.ends_with(',')) value.remove_suffix(1);
    return unicode::trim(value);
}

std::string_view strip_quotes(std::string_view value) {
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    return value;
}

std::optional<std::string> quoted_trimmed_value(std::string_view line, std::string_view key) {
    const std::string_view value = trimmed_value(line, key);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return std::string(value.substr(1, value.size() - 2));
    return std::nullopt;
}

std::optional<std::int64_t> parse_signed(std::string_view text, int base) {
    bool negative = false;
    if (base == 10 && (text.starts_with('+') || text.starts_with('-'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!negative) {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
}

}  // namespace

Result<DocumentationFiles, CascError> load_api_documentation(const CascStorage& storage) {
    const std::string first = std::string(kDocumentationFolder) + "Blizzard_APIDocumentationGenerated.toc";
    auto toc = read_file_by_path(storage, first);
    if (!toc) {
        auto mainline = read_file_by_path(storage, std::string(kDocumentationFolder) +
                                                       "Blizzard_APIDocumentationGenerated_Mainline.toc");
        if (!mainline) {
            // A .toc that the storage names but can't deliver (encrypted,
            // damaged, its archive missing) is the cause worth reporting;
            // only when neither is named is the documentation simply absent.
            if (toc.error().kind != CascErrorKind::PathNotInRoot) return unexpected(std::move(toc).error());
            if (mainline.error().kind != CascErrorKind::PathNotInRoot) return unexpected(std::move(mainline).error());
            return unexpected(CascError::path_not_in_root(first));
        }
        toc = std::move(mainline);
    }

    DocumentationFiles result;
    const std::string toc_text = text_of(*toc);
    for (std::string_view line : trimmed_lines(toc_text)) {
        if (line.empty() || line.starts_with('#')) continue;
        if (line.size() < 4) continue;
        if (!ascii::equals_ignoring_case(line.substr(line.size() - 4), ".lua")) continue;
        std::string path(kDocumentationFolder);
        for (char c : line) path += c == '/' ? '\\' : c;
        auto bytes = read_file_by_path(storage, path);
        if (bytes) result.files.emplace_back(std::string(line), text_of(*bytes));
        else result.failures.emplace_back(std::string(line), bytes.error().text());
    }
    return result;
}

Result<ApiDocumentationLoad, CascError> read_api_documentation(const CascStorage& storage) {
    DocumentationFiles files = SKV_TRY(load_api_documentation(storage));
    ApiDocumentationLoad load;
    load.failures = std::move(files.failures);
    std::vector<std::string> texts;
    texts.reserve(files.files.size());
    for (auto& [entry, text] : files.files) texts.push_back(std::move(text));
    parse_api_documentation(load, texts);
    return load;
}

void parse_api_documentation(ApiDocumentationLoad& load, const std::vector<std::string>& texts) {
    DocumentationLookups lookups;
    std::set<std::string> defined;
    std::set<std::string> referenced;
    for (const std::string& text : texts) {
        for (auto& [name, fields] : collect_documented_structures(text))
            lookups.structures.insert_or_assign(std::move(name), std::move(fields));
        for (auto& [name, members] : collect_documented_enums(text))
            lookups.enumerations.insert_or_assign(std::move(name), std::move(members));
        collect_type_names(text, defined, referenced);
    }
    for (const std::string& text : texts) {
        ++load.files_read;
        for (auto& [name, members] : collect_documented_enums(text))
            load.enums.insert_or_assign(std::move(name), std::move(members));
        for (DocumentedConstant& constant : collect_documented_constants(text))
            load.constants.push_back(std::move(constant));
        for (std::string& event : collect_event_names(text)) load.events.push_back(std::move(event));
        for (std::string_view table : split_documentation_tables(text)) {
            std::vector<DocumentedApiSignature> signatures = collect_documented_functions(table, lookups);
            if (const auto object = script_object_name(table)) {
                // Keyed as the world asks: the object's name, a full stop and the method's.
                for (DocumentedApiSignature& signature : signatures)
                    load.widget_methods.emplace_back(*object + "." + signature.function_name, std::move(signature));
                continue;
            }
            for (DocumentedApiSignature& signature : signatures) {
                if (signature.namespace_name) load.signatures.push_back(std::move(signature));
                else load.global_functions.push_back(std::move(signature));
            }
        }
    }
    load.undefined_types.clear();
    std::set_difference(referenced.begin(), referenced.end(), defined.begin(), defined.end(),
                        std::back_inserter(load.undefined_types));
}

std::vector<std::pair<std::string, std::vector<DocumentedField>>> collect_documented_structures(std::string_view text) {
    std::vector<std::pair<std::string, std::vector<DocumentedField>>> structures;
    std::optional<std::string> pending;
    bool in_structure = false;
    for (std::string_view line : trimmed_lines(text)) {
        if (line.starts_with("Name =")) {
            pending = quoted_trimmed_value(line, "Name =");
            in_structure = false;
        } else if (line.starts_with("Type =")) {
            in_structure = line.starts_with(kStructureKind);
            if (in_structure && pending) structures.emplace_back(std::move(*pending), std::vector<DocumentedField>{});
            pending.reset();
        } else if (line.starts_with('{') && in_structure) {
            if (auto field = tokenize_lua_table(line); field && !structures.empty())
                structures.back().second.push_back(std::move(*field));
        }
    }
    return structures;
}

std::vector<std::pair<std::string, DocumentedEnumMembers>> collect_documented_enums(std::string_view text) {
    std::vector<std::pair<std::string, DocumentedEnumMembers>> enums;
    std::vector<std::pair<std::string, DocumentedEnumMembers>> metas;
    std::optional<std::string> pending;
    bool in_enum = false;
    bool in_header = false;
    for (std::string_view line : trimmed_lines(text)) {
        if (line.starts_with("Name =")) {
            pending = quoted_value_after(line, "Name =");
            in_enum = false;
            in_header = false;
            continue;
        }
        if (line.starts_with(kEnumerationKind)) {
            if (pending) {
                metas.emplace_back(*pending + "Meta", DocumentedEnumMembers{});
                enums.emplace_back(std::move(*pending), DocumentedEnumMembers{});
                in_enum = true;
                in_header = true;
            }
            pending.reset();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = unicode::trim(line.substr(0, equals));
        if (in_header && (key == "NumValues" || key == "MinValue" || key == "MaxValue")) {
            std::string_view value = unicode::trim(line.substr(equals + 1));
            while (value.ends_with(',')) value.remove_suffix(1);
            const auto number = parse_signed(unicode::trim(value), 10);
            if (number && !metas.empty()) metas.back().second.emplace_back(std::string(key), *number);
            continue;
        }
        if (!line.starts_with('{') || !in_enum) continue;
        constexpr std::string_view kValueKey = "EnumValue =";
        const std::size_t at = line.find(kValueKey);
        if (at == std::string_view::npos) continue;
        std::string_view value = line.substr(at + kValueKey.size());
        value = value.substr(0, value.find(kValueKey));
        value = unicode::trim(value.substr(0, value.find_first_of("},")));
        const auto number =
            value.starts_with("0x") ? parse_signed(value.substr(2), 16) : parse_signed(value, 10);
        auto name = quoted_value_after(line, "Name =");
        if (number && name && !enums.empty()) enums.back().second.emplace_back(std::move(*name), *number);
    }
    for (auto& meta : metas) enums.push_back(std::move(meta));
    return enums;
}

void collect_type_names(std::string_view text, std::set<std::string>& defined, std::set<std::string>& referenced) {
    static constexpr std::string_view kDefiningKinds[] = {"Structure", "Constants", "CallbackType", "ScriptObject",
                                                          "Enumeration"};
    std::optional<std::string> pending;
    for (std::string_view line : trimmed_lines(text)) {
        if (line.starts_with("Name =")) {
            pending = quoted_value(line.substr(6));
            continue;
        }
        if (line.starts_with("Type =")) {
            const auto kind = quoted_value(line.substr(6));
            if (pending && kind &&
                std::find(std::begin(kDefiningKinds), std::end(kDefiningKinds), *kind) != std::end(kDefiningKinds))
                defined.insert(*pending);
            pending.reset();
            continue;
        }
        // "InnerType =" ends in "Type =", so one search finds both keys.
        constexpr std::string_view kTypeKey = "Type =";
        for (std::size_t at = line.find(kTypeKey); at != std::string_view::npos; at = line.find(kTypeKey, at + 1)) {
            const auto name = quoted_value(line.substr(at + kTypeKey.size()));
            if (!name || name->empty() || name->front() < 'A' || name->front() > 'Z') continue;
            if (*name == "Event" || *name == "Function") continue;
            referenced.insert(*name);
        }
    }
}

std::vector<DocumentedConstant> collect_documented_constants(std::string_view text) {
    std::vector<DocumentedConstant> constants;
    std::optional<std::string> pending;
    std::optional<std::string> table;
    for (std::string_view line : trimmed_lines(text)) {
        if (line.starts_with("Name =")) {
            pending = quoted_value_after(line, "Name =");
            table.reset();
        } else if (line.starts_with(kConstantsKind)) {
            table = std::move(pending);
            pending.reset();
        } else if (line.starts_with('{') && table) {
            constexpr std::string_view kValueKey = "Value =";
            const std::size_t at = line.find(kValueKey);
            if (at == std::string_view::npos) continue;
            std::string_view rest = unicode::trim(line.substr(at + kValueKey.size()));
            std::string_view value;
            if (const std::size_t doc = rest.find(", Documentation ="); doc != std::string_view::npos) {
                value = unicode::trim(rest.substr(0, doc));
            } else {
                if (rest.ends_with(',')) rest.remove_suffix(1);
                rest = unicode::trim(rest);
                if (rest.empty() || !rest.ends_with('}')) continue;
                value = unicode::trim(rest.substr(0, rest.size() - 1));
            }
            auto name = quoted_value_after(line, "Name =");
            if (!name) continue;
            constants.push_back(DocumentedConstant{*table, std::move(*name),
                                                   quoted_value_after(line, "Type =").value_or(std::string()),
                                                   std::string(value)});
        }
    }
    return constants;
}

std::vector<std::string> collect_event_names(std::string_view text) {
    std::vector<std::string> events;
    for (std::string_view line : trimmed_lines(text)) {
        if (!line.starts_with("LiteralName =")) continue;
        if (auto name = quoted_value(line.substr(13))) events.push_back(std::move(*name));
    }
    return events;
}

std::vector<std::string_view> split_documentation_tables(std::string_view text) {
    std::vector<std::string_view> tables;
    std::size_t start = 0;
    while (true) {
        const std::size_t marker = text.find(kTableMarker, start);
        if (marker == std::string_view::npos) break;
        std::size_t line_end = text.find('\n', marker);
        if (line_end == std::string_view::npos) line_end = text.size();
        tables.push_back(text.substr(start, line_end - start));
        start = line_end;
        if (start >= text.size()) break;
    }
    if (tables.empty()) {
        tables.push_back(text);
        return tables;
    }
    const std::string_view rest = start < text.size() ? text.substr(start) : std::string_view();
    if (!unicode::trim(rest).empty()) tables.push_back(rest);
    return tables;
}

std::optional<std::string> script_object_name(std::string_view table) {
    bool is_script_object = false;
    std::optional<std::string> name;
    for (std::string_view line : trimmed_lines(table)) {
        if (line.starts_with("Functions")) break;
        if (line.starts_with(kScriptObjectKind)) is_script_object = true;
        if (!name && line.starts_with("Name =")) {
            const std::string_view value = strip_quotes(trimmed_value(line, "Name ="));
            if (!value.empty()) name = std::string(value);
        }
    }
    if (!is_script_object) return std::nullopt;
    return name;
}

std::vector<DocumentedApiSignature> collect_documented_functions(std::string_view table,
                                                                 const DocumentationLookups& lookups) {
    const std::vector<std::string_view> lines = trimmed_lines(table);
    const auto namespace_of = [](std::string_view line) -> std::optional<std::string> {
        const std::string_view value = unicode::trim(strip_quotes(trimmed_value(line, "Namespace =")));
        if (value.empty()) return std::nullopt;
        return std::string(value);
    };

    std::optional<std::string> table_namespace;
    for (std::string_view line : lines) {
        if (line.starts_with("Functions =")) break;
        if (line.starts_with("Namespace =")) {
            table_namespace = namespace_of(line);
            break;
        }
    }
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "Functions =" && !lines[i].starts_with("Functions = {")) ++i;
    if (i == lines.size()) return {};

    std::vector<DocumentedApiSignature> signatures;
    std::optional<DocumentedApiSignature> current;
    bool in_returns = false;
    const auto finish = [&] {
        if (!current) return;
        if (current->return_defaults.empty()) current->return_defaults.emplace_back("nil");
        signatures.push_back(std::move(*current));
        current.reset();
    };
    for (++i; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.starts_with("Tables =") || line.starts_with("Events =")) break;
        if (current && line.starts_with("Namespace =")) {
            current->namespace_name = namespace_of(line);
        } else if (line.starts_with("Name =")) {
            if (i + 1 < lines.size() && lines[i + 1].find(kFunctionKind) != std::string_view::npos) {
                finish();
                current = DocumentedApiSignature{table_namespace, std::string(strip_quotes(trimmed_value(line, "Name ="))),
                                                 {}};
                in_returns = false;
            }
        } else if (line.starts_with("Returns =")) {
            in_returns = true;
        } else if (line.starts_with("Arguments =")) {
            in_returns = false;
        } else if (in_returns && current && line.find("Type =") != std::string_view::npos) {
            const auto field = tokenize_lua_table(line);
            std::vector<std::string> path;
            current->return_defaults.push_back(field ? default_value_text(*field, lookups, path) : std::string("nil"));
        }
    }
    finish();
    return signatures;
}

}  // namespace skv
