#pragma once
// Documented fields (return values and structure fields of the game's API
// documentation, each a one-line Lua table literal) and the Lua expression
// text of a field's default value, which stubs of documented functions
// return.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/api_documentation_records.h"

namespace skv {

struct DocumentedField {
    std::string name;  // empty when the table has no quoted Name
    std::string type;
    std::optional<std::string> mixin;
    std::optional<std::string> default_value;  // the Default's source text as written
    bool nilable = false;
    bool operator==(const DocumentedField&) const = default;
};

// Every documented structure and enumeration, gathered from all files before
// any function is read, so a default can use a type defined in another file.
struct DocumentationLookups {
    std::map<std::string, std::vector<DocumentedField>> structures;
    std::map<std::string, DocumentedEnumMembers> enumerations;  // with the "<Name>Meta" entries
};

// One field table line; none when it is not one or has no quoted Type.
std::optional<DocumentedField> tokenize_lua_table(std::string_view line);

// The field's default as Lua source. `path` holds the structures being
// expanded and is empty at a top-level call.
std::string default_value_text(const DocumentedField& field, const DocumentationLookups& lookups,
                               std::vector<std::string>& path);

// The name, or ["name"] for a Lua reserved word.
std::string lua_table_key(std::string_view name);

// "key = default" for each named, non-nilable field.
std::vector<std::string> structure_field_defaults(const std::vector<DocumentedField>& fields,
                                                  const DocumentationLookups& lookups, std::vector<std::string>& path);

}  // namespace skv
