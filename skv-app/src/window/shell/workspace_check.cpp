/*
 * Judges a folder path the user has entered and shows the verdict as a card.
 * `classify_workspace_folder` does the disk work, reading only, and returns a `WorkspaceCheck`
 * variant that holds all the card needs. The title, the detail text, the card's look and its tiles
 * are then derived from that variant without touching the disk again. A new kind of verdict
 * therefore needs an answer in each of them.
 */
#include "shell/workspace_check.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "platform/path_rules.h"
#include "platform/platform_texts.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/toc_reader.h"
#include "skv/app/common/palette.h"
#include "skv/app/model/app.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "theme/dialog_frames.h"
#include "theme/icons.h"
#include "theme/shell_paint.h"
#include "theme/theme.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// The chosen folder is depth 0, so files down to six folders below it are counted. The limit also
// ends a walk through links that lead back up.
constexpr int kMaxLuaFolderDepth = 6;

GameType game_of_flag(bool forever) { return forever ? GameType::Forever : GameType::Mainline; }

// The error_code overload doesn't throw: a missing or unreadable path simply counts as no folder.
// Links are followed.
bool is_folder_at(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool is_lua_extension(const fs::path& path) {
    const std::string extension = utf8_of_path(path.extension());
    // "Core.LUA" counts, while "Core.luac" fails on its length. A file named just ".lua" has no
    // extension by the standard library's rules and isn't counted.
    return extension.size() == 4 && ascii::lowered(extension) == ".lua";
}

std::uint64_t count_lua_files_at(const fs::path& folder, int depth) {
    std::uint64_t count = 0;
    std::error_code ec;
    // A folder that can't be opened adds nothing, and an error midway ends the loop with the count
    // so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, so that one entry whose kind can't be read doesn't end the whole
        // loop.
        std::error_code kind;
        if (depth < kMaxLuaFolderDepth && it->is_directory(kind)) {
            // The addon's tests run in SKV alone; the package leaves them out.
            if (depth == 0 && ascii::lowered(utf8_of_path(it->path().filename())) == "skv_tests") continue;
            count += count_lua_files_at(it->path(), depth + 1);
        } else if (is_lua_extension(it->path())) {
            ++count;
        }
    }
    return count;
}

// Inside or equal to `root`, component by component, after both are
// resolved through links; a path that can't be resolved is not inside.
struct CardLook {
    const char* icon;
    Rgba colour;
    Rgba stroke;
};

// The cases are the positions of the alternatives in `WorkspaceCheck`, so reordering that variant
// changes the looks without a compile error. Index 5 has to stay `WorkspaceCheckFound`, or
// `std::get` throws.
CardLook look_of(const WorkspaceCheck& check) {
    constexpr Rgba kWarningStroke = rgb(0xE2B04A, 115);
    constexpr Rgba kSuccessStroke = rgb(0x7DBE7F, 102);
    switch (check.index()) {
        case 0: return {"\xEE\x8B\x8E", palette::kMutedText, palette::kBorder};                  // U+E2CE
        case 1: return {"\xEE\x8F\x9E", rgb(0xF07A72), rgb(0xE5574F, 128)};                     // U+E3DE
        case 2:
        case 3:
        case 4: return {icons::kWarning, palette::kWarning, kWarningStroke};
        case 5:
            if (std::get<WorkspaceCheckFound>(check).shadows_installed) {
                return {icons::kStack, palette::kWarning, kWarningStroke};
            }
            return {icons::kCheckCircle, palette::kSuccess, kSuccessStroke};
        default: return {icons::kFolders, palette::kSuccess, kSuccessStroke};
    }
}

// Keeps a tile from showing an empty value.
std::string or_en_dash(const std::string& text) { return text.empty() ? "\xE2\x80\x93" : text; }

}  // namespace

// A found addon that shadows an installed copy still counts as usable; its card only warns.
bool is_usable(const WorkspaceCheck& check) {
    return std::holds_alternative<WorkspaceCheckFound>(check) ||
           std::holds_alternative<WorkspaceCheckFolderOfAddons>(check);
}

// The checks run from the cheapest and most specific to the disk scan, and the first that applies
// decides. The live AddOns folder is tested before the path's form and existence, so it gets its
// own message.
WorkspaceCheck classify_workspace_folder(std::string_view text, const std::optional<fs::path>& client_addons,
                                         bool forever) {
    const std::string_view trimmed = unicode::trim(text);
    if (trimmed.empty()) return WorkspaceCheckEmpty{};
    if (names_live_addons_folder(trimmed, client_addons)) return WorkspaceCheckLiveAddOnsFolder{};
    const fs::path folder = path_from_utf8(trimmed);
    if (!platform::is_absolute_path_text(trimmed, platform::kNativePathRules)) return WorkspaceCheckNotAbsolute{};
    // A path that leads to a file ends here too, since only a folder passes.
    if (!is_folder_at(folder)) return WorkspaceCheckNotFound{};
    std::string folder_name = unicode::utf8_lossy(platform::last_path_component(trimmed, platform::kNativePathRules));
    // A .toc at the root decides the matter: such a folder is one addon even if its subfolders
    // hold addons too.
    if (std::optional<fs::path> toc = find_flavour_toc(folder, game_of_flag(forever))) {
        WorkspaceCheckFound found;
        found.toc_file = unicode::utf8_lossy(utf8_of_path(toc->filename()));
        // A .toc that can't be read still gives a found addon; its version, interface and saved
        // variables stay at their defaults.
        if (auto parsed = read_addon_toc(*toc, game_of_flag(forever))) {
            found.version = declared_toc_version(*parsed);
            found.interface = parsed->interface;
            found.saved_variables = parsed->saved_variables;
        }
        found.lua_files = count_lua_files(folder);
        // Compares by folder name, not by the .toc's: "RaidNotes" shadows a "RaidNotes" folder in
        // the client's AddOns. An empty name is ruled out because joining it would test the AddOns
        // folder itself.
        found.shadows_installed =
            client_addons && !folder_name.empty() && is_folder_at(*client_addons / path_from_utf8(folder_name));
        return found;
    }
    std::error_code ec;
    // Opened only to learn whether the folder can be listed. `collect_addon_subfolders` swallows
    // such an error and would return an empty list, as for a folder without addons.
    fs::directory_iterator listing(folder, ec);
    if (ec) return WorkspaceCheckNoToc{std::move(folder_name), {}};
    std::vector<std::string> names = collect_addon_subfolders(folder, forever);
    if (names.empty()) {
        std::optional<std::string> why = misnamed_addon_folder_notice(folder, game_of_flag(forever));
        // Asked only when the first notice has nothing to say. Either text ends up in the same
        // field, and an empty one makes the card fall back to its general message.
        if (!why) why = other_clients_toc_notice(folder, game_of_flag(forever));
        return WorkspaceCheckNoToc{std::move(folder_name), why.value_or("")};
    }
    return WorkspaceCheckFolderOfAddons{std::move(names)};
}

std::uint64_t count_lua_files(const fs::path& folder) { return count_lua_files_at(folder, 0); }

std::vector<std::string> collect_addon_subfolders(const fs::path& folder, bool forever) {
    // Pairs of lower-cased sort key and name as written on disk.
    std::vector<std::pair<std::string, std::string>> keyed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_directory(kind) || !find_flavour_toc(it->path(), game_of_flag(forever))) continue;
        std::string name = unicode::utf8_lossy(utf8_of_path(it->path().filename()));
        // `std::move` is only a cast here: the name is emptied when the pair is built, after the
        // key has been made from it.
        keyed.emplace_back(unicode::to_lower_full(name), std::move(name));
    }
    // Directory order is unspecified, so the list is sorted without regard to case: Alpha, beta,
    // Gamma, where a plain byte comparison would put beta last. Names with equal keys keep the
    // order they were listed in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    names.reserve(keyed.size());
    for (auto& [key, name] : keyed) names.push_back(std::move(name));
    return names;
}

// `std::visit` needs an overload for each alternative, so a new one without a title fails to
// compile.
std::string workspace_check_title(const WorkspaceCheck& check) {
    struct Titles {
        std::string operator()(const WorkspaceCheckEmpty&) const { return "Choose a folder"; }
        std::string operator()(const WorkspaceCheckLiveAddOnsFolder&) const {
            return "This is the client's live AddOns folder";
        }
        std::string operator()(const WorkspaceCheckNotAbsolute&) const { return "Not an absolute path"; }
        std::string operator()(const WorkspaceCheckNotFound&) const { return "Folder not found"; }
        std::string operator()(const WorkspaceCheckNoToc& c) const { return fmt::format("No {}.toc found", c.folder_name); }
        std::string operator()(const WorkspaceCheckFound& c) const {
            if (c.shadows_installed) return fmt::format("Found {} \xC2\xB7 overrides installed copy", c.toc_file);
            return fmt::format("Found {}", c.toc_file);
        }
        std::string operator()(const WorkspaceCheckFolderOfAddons& c) const {
            return fmt::format("A folder of {} addon{}", c.names.size(), c.names.size() == 1 ? "" : "s");
        }
    };
    return std::visit(Titles{}, check);
}

// `offers_template` matters only where no .toc was found: the hint at "New from template" is given
// only if the caller offers that action.
std::string workspace_check_detail(const WorkspaceCheck& check, bool offers_template) {
    struct Details {
        bool offers_template;
        std::string operator()(const WorkspaceCheckEmpty&) const {
            return "Paste a path or pick a folder. SKV looks for a .toc file at the folder root.";
        }
        std::string operator()(const WorkspaceCheckLiveAddOnsFolder&) const {
            return "SKV only ever reads the client install. Open your source folder instead: it shadows the installed "
                   "copy while the workspace is open.";
        }
        std::string operator()(const WorkspaceCheckNotAbsolute&) const {
            return fmt::format("Use a full path, such as {}.", platform::example_projects_folder("RaidNotes"));
        }
        std::string operator()(const WorkspaceCheckNotFound&) const { return "Nothing exists at that path."; }
        std::string operator()(const WorkspaceCheckNoToc& c) const {
            if (!c.misnamed.empty()) {
                // The notice comes as a phrase without a capital or full stop, so both are added
                // here. The check above makes sure that there is a first character.
                return fmt::format("{}{}.", ascii::to_upper(c.misnamed[0]), std::string_view(c.misnamed).substr(1));
            }
            if (!offers_template) {
                return fmt::format("There's no table-of-contents file at the root of {}.", c.folder_name);
            }
            return fmt::format("There's no table-of-contents file at the root of {}. Use \"New from template\" to "
                               "scaffold an addon here.",
                               c.folder_name);
        }
        std::string operator()(const WorkspaceCheckFound& c) const {
            if (c.shadows_installed) {
                return "The installed copy in Interface/AddOns is shadowed by this folder while the workspace is open. "
                       "The client copy is never modified.";
            }
            return "Ready to mount. Files are watched for changes; nothing is ever written back to the client.";
        }
        std::string operator()(const WorkspaceCheckFolderOfAddons& c) const { return unicode::join(c.names, ", "); }
    };
    return std::visit(Details{offers_template}, check);
}

void show_workspace_check(const WorkspaceCheck& check, bool offers_template) {
    const CardLook look = look_of(check);
    constexpr float kCardMargin = 14.0f;
    // The card spans the width available; its text wraps and its tiles start
    // a new row before its right margin, in the window's local coordinates.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - kCardMargin;
    // Destroyed at the end of the function, after the group and the pushed styles have been closed
    // below.
    FrameBox card({palette::kFaint, look.stroke, 4.0f, kCardMargin, kCardMargin, 12.0f, 12.0f, true});
    themed_label({FontFamily::PhosphorFill, 16.0f}, look.colour, look.icon);
    ImGui::SameLine();
    ImGui::BeginGroup();
    // The wrap position is local to the window while `right` is a screen coordinate: with `right`
    // at 900, a window at 100 and no scrolling it is 800.
    ImGui::PushTextWrapPos(right - ImGui::GetWindowPos().x + ImGui::GetScrollX());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6.0f));
    themed_label({FontFamily::PlexSansMedium, 13.0f}, look.colour, workspace_check_title(check).c_str());
    themed_label({FontFamily::Proportional, 12.0f}, palette::kMutedText, workspace_check_detail(check, offers_template).c_str());
    // Null for any other verdict, whose card then ends after the detail text.
    if (const auto* found = std::get_if<WorkspaceCheckFound>(&check)) {
        const std::pair<const char*, std::string> tiles[] = {
            {"TOC", found->toc_file},
            {"Version", or_en_dash(found->version)},
            {"Interface", or_en_dash(found->interface)},
            {"Lua files", std::to_string(found->lua_files)},
            {"SavedVariables", or_en_dash(unicode::join(found->saved_variables, ", "))},
        };
        constexpr FontId kTileLabelFont{FontFamily::Proportional, 10.5f};
        constexpr FontId kTileValueFont{FontFamily::Monospace, 11.5f};
        constexpr float kTilePadding = 8.0f;
        // Leaves one point between tiles, in place of the card's wider spacing, until the matching
        // pop after the loop.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(1.0f, 1.0f));
        for (std::size_t i = 0; i < std::size(tiles); ++i) {
            // Measured ahead of drawing, since the row break must be decided first. A label of 40
            // and a value of 70 make a tile of 86.
            const float tile_width = std::max(shell::text_size(kTileLabelFont, tiles[i].first).x,
                                              shell::text_size(kTileValueFont, tiles[i].second).x) +
                                     2 * kTilePadding;
            // The last item is the previous tile, whose box was closed at the end of its pass. If
            // it ended at 820 and `right` is 900, a tile of 86 would reach 907 and so starts a new
            // row.
            if (i > 0 && ImGui::GetItemRectMax().x + 1.0f + tile_width <= right) ImGui::SameLine();
            FrameBox tile({palette::kPanel, palette::kTransparent, 0.0f, kTilePadding, kTilePadding, 5.0f, 5.0f, false});
            themed_label(kTileLabelFont, palette::kFaintText, tiles[i].first);
            themed_label(kTileValueFont, palette::kText, tiles[i].second.c_str());
        }
        ImGui::PopStyleVar();
    }
    ImGui::PopStyleVar();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
}

}  // namespace skv
