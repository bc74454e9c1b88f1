#pragma once
// The client's list of its interface .toc files, the ManifestInterfaceTOCData
// table. The storage names its files only by hash, so this table is how the
// client (and we) learn which of its own addons exist.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/casc/casc_error.h"
#include "skv/core/result.h"

namespace skv {

struct CascStorage;
struct DefinitionSource;

inline constexpr std::string_view kInterfaceTocTableName = "ManifestInterfaceTOCData";

// The addon folder that a FilePath of the table names: the component after
// "Interface\AddOns\" (either slash, any letter case), whether the path names
// the folder or a file in it; nothing for any other path.
std::optional<std::string> interface_toc_folder(std::string_view file_path);

// The folders under Interface\AddOns that the table lists, each once, in the
// table's row order.
Result<std::vector<std::string>, CascError> read_interface_toc_folders(const CascStorage& storage,
                                                                       DefinitionSource& definitions);

struct InterfaceTocTable {
    Bytes db2;
    std::string definition;  // the table's WoWDBDefs definition, matching db2's layout
};

// A table listing each folder as "Interface\AddOns\{folder}\", rows from ID 1.
InterfaceTocTable write_interface_toc_table(const std::vector<std::string>& folders);

}  // namespace skv
