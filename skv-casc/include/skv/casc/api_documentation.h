#pragma once
// Reads the game's generated API documentation (the
// Blizzard_APIDocumentationGenerated addon inside the client's storage) by
// scanning its Lua files line by line; no Lua runs here. Nothing inside a
// documentation file is an error: lines that match no pattern are ignored.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/casc/api_documentation_records.h"
#include "skv/casc/casc_error.h"
#include "skv/casc/documented_fields.h"
#include "skv/core/result.h"

namespace skv {

struct CascStorage;

// The documentation files in .toc order: (the .toc line, the file's text),
// and (the .toc line, the storage error's text) for each that did not read.
struct DocumentationFiles {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> failures;
};

Result<DocumentationFiles, CascError> load_api_documentation(const CascStorage& storage);
Result<ApiDocumentationLoad, CascError> read_api_documentation(const CascStorage& storage);

// Fills every field of the load but `failures` from the texts, in order.
void parse_api_documentation(ApiDocumentationLoad& load, const std::vector<std::string>& texts);

// The readers of one file's text.
std::vector<std::pair<std::string, std::vector<DocumentedField>>> collect_documented_structures(std::string_view text);
std::vector<std::pair<std::string, DocumentedEnumMembers>> collect_documented_enums(std::string_view text);
void collect_type_names(std::string_view text, std::set<std::string>& defined, std::set<std::string>& referenced);
std::vector<DocumentedConstant> collect_documented_constants(std::string_view text);
std::vector<std::string> collect_event_names(std::string_view text);
std::vector<std::string_view> split_documentation_tables(std::string_view text);
std::vector<DocumentedApiSignature> collect_documented_functions(std::string_view table,
                                                                 const DocumentationLookups& lookups);
std::optional<std::string> script_object_name(std::string_view table);

}  // namespace skv
