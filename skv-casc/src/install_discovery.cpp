/*
 * Finds the game's install folder through the registry, maps client keys to folders, names and
 * products, and reads version rows from .build.info text. For the registry search, a query tool's
 * output is reduced to a path, a client folder at its end is cut off, and the result counts if
 * .build.info exists there. Both row readers parse the text into a table of views and copy what
 * they return into strings, so their results don't depend on the text's lifetime. Failures come
 * back as an empty optional, without a reason.
 */
#include "skv/casc/install_discovery.h"

#include <system_error>
#include <vector>

#include "install_text.h"
#include "skv/core/client_target.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace fs = std::filesystem;
using install_text::path_from_text;
using install_text::path_text;
using unicode::trim;

namespace {

// Queried in this order; the first key that leads to a usable root wins.
constexpr const char* kRegistryKeys[] = {
    "HKLM\\SOFTWARE\\WOW6432Node\\Blizzard Entertainment\\World of Warcraft",
    "HKLM\\SOFTWARE\\Blizzard Entertainment\\World of Warcraft",
};

// Empty cells are kept so that later cells stay under their column: "a||b" gives "a", "" and "b".
// A line without a bar is one cell.
std::vector<std::string_view> split_cells(std::string_view line) {
    std::vector<std::string_view> cells;
    while (true) {
        const std::size_t bar = line.find('|');
        cells.push_back(line.substr(0, bar));
        if (bar == std::string_view::npos) break;
        line.remove_prefix(bar + 1);
    }
    return cells;
}

// .build.info as a header of column names and rows of trimmed cells.
class BuildInfoTable {
public:
    // The stored cells are views into the given text, so the text must outlive the table. The
    // first line that isn't blank becomes the header, and blank lines are skipped everywhere.
    explicit BuildInfoTable(std::string_view text) {
        bool header_seen = false;
        for (std::string_view line : unicode::split_lines(text)) {
            if (trim(line).empty()) continue;
            std::vector<std::string_view> cells = split_cells(line);
            if (!header_seen) {
                // Header cells read "Name!TYPE:size"; only the name matters.
                for (std::string_view& cell : cells) cell = trim(cell.substr(0, cell.find('!')));
                columns_ = std::move(cells);
                header_seen = true;
            } else {
                for (std::string_view& cell : cells) cell = trim(cell);
                rows_.push_back(std::move(cells));
            }
        }
    }

    // Names are compared exactly, including case, and the first of two equal names wins.
    std::optional<std::size_t> column(std::string_view name) const {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i] == name) return i;
        }
        return std::nullopt;
    }

    const std::vector<std::vector<std::string_view>>& rows() const { return rows_; }

    // Accepts a missing column as it is, so callers can pass on the result of a lookup unchecked.
    // A row that is too short also gives none, whereas an empty cell gives an empty view.
    static std::optional<std::string_view> cell(const std::vector<std::string_view>& row,
                                                std::optional<std::size_t> column) {
        if (!column || *column >= row.size()) return std::nullopt;
        return row[*column];
    }

private:
    std::vector<std::string_view> columns_;
    std::vector<std::vector<std::string_view>> rows_;
};

bool row_is_active(const std::vector<std::string_view>& row, std::optional<std::size_t> active_column) {
    // Without an Active column every row counts as active. With one, a row too short to reach it
    // is inactive, because none doesn't equal "1".
    if (!active_column) return true;
    return BuildInfoTable::cell(row, active_column) == std::string_view("1");
}

// Real build keys are 32 hexadecimal digits. Anything that is not a plain
// name could lead the storage's config path out of its folder, so it counts
// as no key at all.
std::optional<std::string> plain_build_key(std::optional<std::string_view> cell) {
    if (!cell || cell->empty()) return std::nullopt;
    for (char c : *cell) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return std::nullopt;
    }
    return std::string(*cell);
}

// Expects lines such as "InstallPath    REG_SZ    D:\Games\WoW" and returns the install root, or
// none if the value is missing or the folder holds no .build.info.
std::optional<fs::path> registered_install_of_output(std::string_view output) {
    const std::string text = unicode::utf8_lossy(output);
    for (std::string_view line : unicode::split_lines(text)) {
        if (!unicode::trim_start(line).starts_with("InstallPath")) continue;
        // Only the first InstallPath line counts.
        const std::size_t type = line.find("REG_SZ");
        if (type == std::string_view::npos) return std::nullopt;
        // Skips the six characters of "REG_SZ"; the next step drops everything from a second
        // "REG_SZ" on, and trimming removes the padding.
        std::string_view value = line.substr(type + 6);
        value = value.substr(0, value.find("REG_SZ"));
        value = trim(value);
        // An empty value would name the current folder, which is no install.
        if (value.empty()) return std::nullopt;
        // The registered path may point at a client folder, while .build.info is looked for one
        // level up, so the root is worked out before the check.
        const fs::path root = install_root_of(path_from_text(value));
        std::error_code ec;
        // With the error code overload, a path that can't be examined counts as absent and doesn't
        // throw.
        if (fs::exists(root / ".build.info", ec)) return root;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// An unknown key falls back to the retail folder, so a caller that must tell unknown keys apart
// needs client_folder_and_product, which returns none for them.
fs::path client_dir(const fs::path& install_root, std::string_view key) {
    const std::optional<ClientTarget> target = client_target_from_key(key);
    return install_root / std::string(client_target_folder(target.value_or(ClientTarget::Retail)));
}

// An unknown key is returned unchanged as its own display name.
std::string client_display_name(std::string_view key) {
    const std::optional<ClientTarget> target = client_target_from_key(key);
    return std::string(target ? client_target_display_name(*target) : key);
}

std::optional<std::pair<std::string, std::string>> client_folder_and_product(std::string_view key) {
    const std::optional<ClientTarget> target = client_target_from_key(key);
    if (!target) return std::nullopt;
    return std::pair{std::string(client_target_folder(*target)), std::string(client_target_product(*target))};
}

// A product without a known client is passed through unchanged, so the result isn't necessarily a
// key that client_target_from_key recognises.
std::string client_key_of_product(std::string_view product) {
    const std::optional<ClientTarget> target = client_target_from_product(product);
    return std::string(target ? client_target_key(*target) : product);
}

// Accepts the root itself or a client folder directly below it. If the last component matches a
// client folder, ignoring case, its parent is returned; otherwise the path comes back without its
// trailing separators.
fs::path install_root_of(const fs::path& path) {
    // With a separator at the end, filename() would be empty and no client folder would match.
    std::string text = path_text(path);
    while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    const fs::path trimmed = path_from_text(text);
    const std::string last = path_text(trimmed.filename());
    for (ClientTarget target : kClientTargets) {
        if (!ascii::equals_ignoring_case(last, client_target_folder(target))) continue;
        // A bare client folder name has no parent to return; an empty root
        // would make every later join relative to the current folder.
        const fs::path parent = trimmed.parent_path();
        if (!parent.empty()) return parent;
        break;
    }
    return trimmed;
}

std::optional<fs::path> find_registered_install(const RegistryQueryTool& tool) {
    for (const char* key : kRegistryKeys) {
        const std::optional<std::string> output = tool.run({"query", key, "/v", "InstallPath"});
        // A failed query moves on to the next key, and so does output without a usable root.
        if (!output) continue;
        if (std::optional<fs::path> root = registered_install_of_output(*output)) return root;
    }
    return std::nullopt;
}

// Uses the system's query tool; the overload above lets a caller supply another one.
std::optional<fs::path> find_registered_install() { return find_registered_install(system_registry_query_tool()); }

std::optional<BuildInfoRow> build_info_row(std::string_view text, std::string_view product) {
    const BuildInfoTable table(text);
    const std::optional<std::size_t> version_column = table.column("Version");
    const std::optional<std::size_t> product_column = table.column("Product");
    // Version and Product are required here, while Active and Build Key may be missing and are
    // handled by the helpers.
    if (!version_column || !product_column) return std::nullopt;
    const std::optional<std::size_t> active_column = table.column("Active");
    const std::optional<std::size_t> key_column = table.column("Build Key");
    for (const auto& row : table.rows()) {
        // The first active row of the product wins. A row without a Product cell never matches.
        if (BuildInfoTable::cell(row, product_column) != product || !row_is_active(row, active_column)) continue;
        // "unknown" stands in for a missing Version cell; an empty cell stays an empty string.
        return BuildInfoRow{
            .version = std::string(BuildInfoTable::cell(row, version_column).value_or("unknown")),
            .product = std::string(product),
            .build_key = plain_build_key(BuildInfoTable::cell(row, key_column)),
        };
    }
    return std::nullopt;
}

// Returns the first active "wow" row, or else the first active row of another product. With active
// rows wow_classic and then wow the second is returned; with wow_classic alone, that one is.
std::optional<BuildInfoRow> active_build_info_row(std::string_view text) {
    const BuildInfoTable table(text);
    const std::optional<std::size_t> version_column = table.column("Version");
    if (!version_column) return std::nullopt;
    const std::optional<std::size_t> active_column = table.column("Active");
    const std::optional<std::size_t> product_column = table.column("Product");
    const std::optional<std::size_t> key_column = table.column("Build Key");
    std::optional<BuildInfoRow> first;
    for (const auto& row : table.rows()) {
        const std::optional<std::string_view> version = BuildInfoTable::cell(row, version_column);
        if (!version || !row_is_active(row, active_column)) continue;
        // A missing Product cell or column reads as "wow", so such a row is returned at once by
        // the test below.
        BuildInfoRow candidate{
            .version = std::string(*version),
            .product = std::string(BuildInfoTable::cell(row, product_column).value_or("wow")),
            .build_key = plain_build_key(BuildInfoTable::cell(row, key_column)),
        };
        if (candidate.product == "wow") return candidate;
        // Remembered as the fallback, but the loop goes on because a later row may still be "wow".
        if (!first) first = std::move(candidate);
    }
    // Still empty when no active row had a Version cell.
    return first;
}

}  // namespace skv
