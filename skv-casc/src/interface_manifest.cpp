/*
 * Converts between addon folder names and the table of interface TOC paths: one direction reads
 * the distinct folders from an install's table, the other writes such a table along with the
 * definition text that describes its layout.
 */
#include "skv/casc/interface_manifest.h"

#include <fmt/format.h>

#include <set>

#include "skv/casc/catalog_build.h"
#include "skv/casc/db2_writer.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace {

constexpr std::uint32_t kInterfaceTocLayoutHash = 0x7A0C5E11;

}  // namespace

// Matches the prefix in any ASCII case and with either slash, but returns the folder as spelled:
// "Interface\AddOns\Foo\Foo.toc" gives "Foo". An empty, "." or ".." folder gives none.
std::optional<std::string> interface_toc_folder(std::string_view file_path) {
    constexpr std::string_view kPrefix = "interface/addons/";
    if (file_path.size() <= kPrefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        char c = file_path[i] == '\\' ? '/' : file_path[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kPrefix[i]) return std::nullopt;
    }
    std::string_view rest = file_path.substr(kPrefix.size());
    rest = rest.substr(0, rest.find_first_of("/\\"));
    if (rest.empty() || rest == "." || rest == "..") return std::nullopt;
    return std::string(rest);
}

Result<std::vector<std::string>, CascError> read_interface_toc_folders(const CascStorage& storage,
                                                                       DefinitionSource& definitions) {
    Db2Table table = SKV_TRY(open_catalog_table(storage, definitions, kInterfaceTocTableName, {"FilePath"}));
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (const auto& [id, cells] : table.rows) {
        std::optional<std::string_view> path = db2_row_str(table, id, "FilePath");
        if (!path) continue;
        std::optional<std::string> folder = interface_toc_folder(*path);
        // Folders that differ only in ASCII case count as one, and the first spelling met is kept.
        if (folder && seen.insert(ascii::lowered(*folder)).second) folders.push_back(std::move(*folder));
    }
    return folders;
}

InterfaceTocTable write_interface_toc_table(const std::vector<std::string>& folders) {
    Db2FileSpec spec;
    spec.format = '5';
    spec.flags = 0x1;  // sparse records: the paths inline
    spec.layout_hash = kInterfaceTocLayoutHash;
    spec.fields.resize(1);
    Db2SectionSpec section;
    std::uint32_t id = 0;
    for (const std::string& folder : folders) {
        const std::string path = fmt::format("Interface\\AddOns\\{}\\", folder);
        Bytes record(path.begin(), path.end());
        // The path is stored inline, so a zero byte has to mark its end.
        record.push_back(0);
        section.records.push_back(std::move(record));
        // Ids start at 1 and follow the order of `folders`.
        section.offset_map_ids.push_back(++id);
    }
    spec.sections.push_back(std::move(section));
    InterfaceTocTable table;
    table.db2 = write_db2(spec);
    // The definition must name the same layout hash as the table, and its noninline ID matches the
    // ids kept outside the records.
    table.definition = fmt::format("COLUMNS\nint ID\nstring FilePath\n\nLAYOUT {:08X}\n$noninline,id$ID<32>\nFilePath\n",
                                   kInterfaceTocLayoutHash);
    return table;
}

}  // namespace skv
