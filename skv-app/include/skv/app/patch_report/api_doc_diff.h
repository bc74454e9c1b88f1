#pragma once
// Compares the API documentation of an older and a newer client: every
// documented function, event, enumeration (and value), structure (and
// field) and constant that was added, removed, renamed or changed. A
// removed name and an added one are paired as a rename only when the pairing
// is unique in both directions and the definitions match, so a rename is
// never guessed between two candidates.

#include <string>
#include <string_view>
#include <vector>

#include "skv/app/patch_report/patch_report.h"
#include "skv/lua/callbacks/api_docs.h"

namespace skv {

// The sorted list of changes, each with empty `through` and `uses`.
std::vector<ApiChange> diff_api_docs(const lua::ApiDocs& from, const lua::ApiDocs& to);

// "name: type", or the type alone without a name; "?" after a nilable one.
std::string param_text(const lua::ApiParam& param);
// "(a, b)"; "()" for an empty payload.
std::string event_payload_text(const std::vector<lua::ApiParam>& payload);
// "(args)", or "(args) -> (returns)" with at least one return.
std::string function_signature_text(const lua::ApiFunctionDoc& function);

// The part before the last ':' or '.'; empty when the name has neither.
std::string_view api_namespace(std::string_view name);
// The part after the last ':' or '.'; the whole name when it has neither.
std::string_view api_base_name(std::string_view name);

// Whether a removed function may be the added one under a new name: the same
// signature, and either the same namespace or the same base name.
bool rename_candidate_matches(std::string_view removed_name, const lua::ApiFunctionDoc& removed,
                              std::string_view added_name, const lua::ApiFunctionDoc& added);

}  // namespace skv
