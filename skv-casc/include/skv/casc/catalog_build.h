#pragma once
// Builds the game catalog from the mounted client's DB2 tables. The build
// runs its sections in a fixed order (a later section may read a field an
// earlier one filled); a section that cannot open one of its tables leaves
// its fields empty and one text in the catalog's problems, and the rest of
// the catalog is built all the same. The build itself never fails.

#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/casc_error.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/db2_table.h"
#include "skv/casc/definition_source.h"
#include "skv/casc/game_catalog.h"
#include "skv/core/result.h"

namespace skv {

// Opens "DBFilesClient\{table}.db2" with only the requested columns, in
// that order. The file is found by the root manifest's name hash, else by
// the definitions' table manifest.
Result<Db2Table, CascError> open_catalog_table(const CascStorage& storage, DefinitionSource& definitions,
                                               std::string_view table, const std::vector<std::string>& columns);

// Runs every section against the storage; the definition source serves this
// one build (its downloaded list tells the caller which files were fetched).
Db2GameCatalog build_game_catalog(const CascStorage& storage, DefinitionSource& definitions);

}  // namespace skv
