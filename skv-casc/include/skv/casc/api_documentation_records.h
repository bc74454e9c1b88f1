#pragma once
// What the API documentation reader makes of the game's generated API
// documentation: documented functions with the default return expressions
// of their stubs, script-object methods, enumerations, constants, events and
// the type names referenced but never defined. The game-data cache stores
// one load right after its key; the field order of every record here is
// also its order in the cache's encoding, so fields must not be reordered.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skv {

struct DocumentedApiSignature {
    // The documentation table's Namespace (a C_ system); `namespace` itself
    // is a C++ keyword.
    std::optional<std::string> namespace_name;
    std::string function_name;
    // One Lua expression per documented return value; never empty.
    std::vector<std::string> return_defaults;
    bool operator==(const DocumentedApiSignature&) const = default;
};

struct DocumentedConstant {
    std::string table;
    std::string name;
    std::string value_type;  // empty when the line has none
    std::string value;       // Lua source text as written
    bool operator==(const DocumentedConstant&) const = default;
};

using DocumentedEnumMembers = std::vector<std::pair<std::string, std::int64_t>>;

struct ApiDocumentationLoad {
    std::vector<DocumentedApiSignature> signatures;
    std::vector<std::pair<std::string, DocumentedApiSignature>> widget_methods;
    std::vector<DocumentedApiSignature> global_functions;
    std::map<std::string, DocumentedEnumMembers> enums;  // also "<Name>Meta" entries
    std::vector<DocumentedConstant> constants;
    std::vector<std::string> events;
    std::vector<std::string> undefined_types;  // ascending, unique
    std::uint64_t files_read = 0;
    std::vector<std::pair<std::string, std::string>> failures;  // .toc entry, storage error
    bool operator==(const ApiDocumentationLoad&) const = default;
};

// "C_Foo.Bar" for a namespaced signature, else the function name alone.
std::string qualified_api_name(const DocumentedApiSignature& signature);

}  // namespace skv
