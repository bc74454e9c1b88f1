#pragma once
// The agent's view of the game API as the mounted client documents it: one
// name looked up in the documentation index (functions, widget methods,
// events, enums, structures, constants), with the structures and enums the
// match uses, or a listing of the documented names that contain it. The
// index is read from the install once and kept until another install is
// mounted.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

struct CascStorage;

namespace lua {
struct ApiDocs;
struct ApiParam;
class World;
}  // namespace lua

// Tells whether the running world defines a documented function itself (the
// key has no colon), or nothing when asking failed.
using FunctionProbe = std::function<std::optional<bool>(std::string_view key)>;

// The cached index when there is one; otherwise the index built from the
// storage's documentation, which is then cached. Fails with the sentence for
// the agent: no storage, no documentation in it, or documentation that
// could not be run. A failure caches nothing.
Result<std::shared_ptr<const lua::ApiDocs>, std::string> api_docs_index(
    std::shared_ptr<const lua::ApiDocs>& cached, const std::shared_ptr<const CascStorage>& storage);

// The answer for a trimmed, non-empty name: the exact matches, or the
// listing of names that contain it (at most `limit` listed, all counted).
JsonValue api_docs_answer(const lua::ApiDocs& index, std::string_view name, std::uint64_t limit,
                          const FunctionProbe& probe);

// The structures and enums that the fields' types name, one level deep.
JsonValue api_doc_type_json(const lua::ApiDocs& index, const std::vector<lua::ApiParam>& fields);

}  // namespace skv
