#include "shell/workspace_dialog.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/folder_picker.h"
#include "platform/platform_texts.h"
#include "shell/hosted_pieces.h"
#include "shell/new_addon_files.h"
#include "shell/workspace_check.h"
#include "shell/workspace_dialog_parts.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "theme/button_looks.h"
#include "theme/dialog_frames.h"
#include "theme/icons.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDialogId = "skv_workspace_dialog";
constexpr std::size_t kMaxNeighbourFolders = 30;
constexpr const char* kDialogEllipsis = "\xE2\x80\xA6";

bool forever_client(const App& app) { return app.client_target == "forever"; }

WorkspaceCheck check_open_folder(const WorkspaceDialog& dialog, const App& app) {
    return classify_workspace_folder(dialog.open_folder_path,
                                     existing_client_addons_dir(app.prefs.retail_install_path, app.client_target),
                                     forever_client(app));
}

bool is_dialog_folder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

ButtonStyle secondary_look(float height, float padding) {
    ButtonStyle style = tool_button_style();
    style.icon_font = {FontFamily::PhosphorFill, 14.0f};
    style.height = height;
    style.padding = padding;
    return style;
}

ButtonStyle quiet_look(Rgba text, Rgba hover_text, Rgba border, float height, float padding) {
    ButtonStyle style = quiet_button_style();
    style.icon_font = {FontFamily::PhosphorFill, 14.0f};
    style.hover_fill = border.a == 0 ? palette::kHovered : palette::kTransparent;
    style.border = style.hover_border = border;
    style.text = text;
    style.hover_text = hover_text;
    style.height = height;
    style.padding = padding;
    return style;
}

// A text field of a fixed size: the themed edit takes the width of the
// area it is drawn in, so it gets an area of its own.
// The field fills its 34-point row, as the Browse button beside it does.
void sized_text_edit(const char* id, std::string& text, std::string_view hint, float width) {
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(width);
    themed_text_edit(text, hint, 34.0f);
    ImGui::PopID();
}

// Fills the dialog's `field` with the folder its picker answers; the
// dialog is the panel's, which outlives the picker's dialog.
void pick_dialog_folder(WorkspaceDialog& dialog, std::string WorkspaceDialog::* field, const App& app,
                        PanelIntents& intents, std::string_view title, const std::optional<fs::path>& start) {
    ask_for_folder(app, intents, dialog.folder_picker_error, title, start,
                   [&dialog, field](const fs::path& chosen, const App& model, PanelIntents& later) {
                       // A folder inside the client's live AddOns never reaches a field.
                       if (names_live_addons_folder(utf8_of_path(chosen),
                                                    existing_client_addons_dir(model.prefs.retail_install_path,
                                                                               model.client_target))) {
                           later.log(DevLogCategory{DevLogCategory::Workspace{}},
                                     live_addons_refusal(utf8_of_path(chosen)));
                           return;
                       }
                       dialog.*field = utf8_of_path(chosen);
                   });
}

void dialog_caption(const char* text) { themed_label({FontFamily::Proportional, 12.0f}, palette::kMutedText, text); }

struct Badge {
    const char* text;
    Rgba colour;
    Rgba fill;
};

void paint_picker_row(ImDrawList* painter, ImVec2 min, ImVec2 max, bool selected, bool hovered, bool addon,
                      const std::string& name, const std::string& detail, const Badge& badge) {
    if (selected) {
        painter->AddRectFilled(min, max, rgb(0xE8743B, 20).packed());
    } else if (hovered) {
        painter->AddRectFilled(min, max, palette::kFaint.packed());
    }
    painter->AddLine(ImVec2(min.x, max.y - 0.5f), ImVec2(max.x, max.y - 0.5f), rgb(0x211F1B).packed());
    const float middle = (min.y + max.y) / 2;
    auto paint = [&](FontId font, float x, Rgba colour, const std::string& text) {
        ImFont* face = theme_font(font);
        if (face == nullptr) face = ImGui::GetFont();
        painter->AddText(face, font.size, ImVec2(x, middle - font.size / 2), colour.packed(), text.c_str());
    };
    paint({FontFamily::Proportional, 15.0f}, min.x + 12, addon ? palette::kMutedText : palette::kFaintText,
          addon ? icons::kFolderSimple : "\xEE\xA3\xB8");  // U+E8F8
    paint({FontFamily::PlexSansMedium, 12.5f}, min.x + 36, addon ? palette::kText : palette::kMutedText, name);
    paint({FontFamily::Monospace, 10.5f}, min.x + 220, palette::kFaintText, detail);
    ImFont* face = theme_font({FontFamily::Proportional, 10.5f});
    if (face == nullptr) face = ImGui::GetFont();
    const float text_width = face->CalcTextSizeA(10.5f, FLT_MAX, 0.0f, badge.text).x;
    const ImVec2 badge_max(max.x - 12, middle + 9);
    const ImVec2 badge_min(badge_max.x - text_width - 12, middle - 9);
    painter->AddRectFilled(badge_min, badge_max, badge.fill.packed(), 3);
    painter->AddText(face, 10.5f, ImVec2(badge_min.x + 6, middle - 10.5f / 2), badge.colour.packed(), badge.text);
}

void show_tab_strip(WorkspaceDialog& dialog, WorkspaceDialogMode shown) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddLine(ImVec2(start.x, start.y + 43.5f), ImVec2(start.x + width, start.y + 43.5f),
                     palette::kBorder.packed());
    ImGui::SetCursorScreenPos(ImVec2(start.x + 12, start.y + 8));
    const struct {
        const char* icon;
        const char* label;
        WorkspaceDialogMode mode;
    } tabs[] = {{icons::kFolderOpen, "Open folder", WorkspaceDialogMode::OpenFolder},
                {icons::kFilePlus, "New from template", WorkspaceDialogMode::NewFromTemplate}};
    for (const auto& tab : tabs) {
        const bool selected = tab.mode == shown;
        ButtonStyle style = quiet_look(selected ? palette::kText : palette::kMutedText, palette::kText,
                                       palette::kTransparent, 36.0f, 10.0f);
        const Response response = styled_button(tab.icon, tab.label, style, NAN);
        if (selected) {
            painter->AddRectFilled(ImVec2(response.rect.min.x, response.rect.max.y - 2),
                                   ImVec2(response.rect.max.x, response.rect.max.y), palette::kAccent.packed());
        }
        if (response.clicked) dialog.mode = tab.mode;
        ImGui::SameLine();
    }
    ImGui::NewLine();
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + 44));
}

}  // namespace

WorkspaceDialogFooter workspace_dialog_footer(const WorkspaceDialog& dialog, const App& app, WorkspaceDialogMode mode) {
    WorkspaceDialogFooter footer;
    if (mode == WorkspaceDialogMode::NewFromTemplate) {
        footer.text = dialog.creation_error.empty() ? new_addon_target_text(dialog) : dialog.creation_error;
        footer.label = "Create & open";
        const AddonNameVerdict name = validate_addon_name(dialog.new_addon_name);
        std::vector<std::string> needs;
        if (!name.valid) needs.emplace_back(name.message ? "a valid addon name" : "an addon name");
        if (unicode::trim(dialog.new_addon_location).empty()) needs.emplace_back("a Location");
        if (unicode::trim(dialog.new_addon_interface).empty()) {
            const std::string client = client_interface_number(app);
            needs.push_back(client.empty() ? "an Interface number"
                                           : fmt::format("an Interface number (the client's is {})", client));
        }
        footer.enabled = needs.empty();
        if (!needs.empty()) {
            std::string list = needs.front();
            for (std::size_t i = 1; i < needs.size(); ++i) list += (i + 1 == needs.size() ? " and " : ", ") + needs[i];
            footer.missing = fmt::format("{} needs {}.", footer.label, list);
        }
        return footer;
    }
    const std::string_view path = unicode::trim(dialog.open_folder_path);
    footer.text = path.empty() ? "No folder selected" : std::string(path);
    const auto& recent = app.prefs.recent_workspaces;
    const bool is_recent = std::any_of(recent.begin(), recent.end(), [&](const std::string& entry) {
        return entry.size() == path.size() && ascii::equals_ignoring_case(entry, path);
    });
    footer.label = is_recent ? "Switch workspace" : "Open workspace";
    footer.enabled = is_usable(check_open_folder(dialog, app));
    return footer;
}

void option_checkbox(bool& flag, std::string_view label, std::string_view hint) {
    ImGui::PushID(label.data(), label.data() + label.size());
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(0, 1));
    bool shown = flag;
    const bool square_clicked = checkbox_square(shown).clicked;
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
    themed_label({FontFamily::Proportional, 12.5f}, palette::kText, std::string(label).c_str());
    themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, std::string(hint).c_str());
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    ImGui::EndGroup();
    const ImVec2 end = ImGui::GetItemRectMax();
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(start);
    // The square claims its own clicks first, so the row's button never
    // sees them: each click flips the flag once.
    const bool row_clicked = ImGui::InvisibleButton("##row", ImVec2(end.x - start.x, end.y - start.y));
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (square_clicked || row_clicked) flag = !flag;
    ImGui::SetCursorScreenPos(after);
    ImGui::PopID();
}

PickerFolder judge_picker_folder(const fs::path& folder, bool forever) {
    const GameType game = forever ? GameType::Forever : GameType::Mainline;
    if (const std::optional<fs::path> toc = find_flavour_toc(folder, game)) {
        return {PickerFolder::Kind::Addon, unicode::utf8_lossy(utf8_of_path(toc->filename()))};
    }
    // The load takes a folder without a .toc as a folder of addons, one per
    // sub-folder. Only the first sub-folders are looked at, so a row never
    // costs more than a bounded number of listings on each repaint.
    constexpr std::size_t kMostSubFoldersLookedAt = 64;
    std::size_t looked_at = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && looked_at < kMostSubFoldersLookedAt;
         it.increment(ec)) {
        std::error_code kind;
        if (!it->is_directory(kind)) continue;
        ++looked_at;
        if (find_flavour_toc(it->path(), game)) return {PickerFolder::Kind::FolderOfAddons, "addons in its folders"};
    }
    return {PickerFolder::Kind::NotAnAddon, "no .toc at root"};
}

std::optional<NeighbourFolders> neighbour_folders(const WorkspaceDialog& dialog, const App& app) {
    const std::string_view typed = unicode::trim(dialog.open_folder_path);
    fs::path folder;
    if (!typed.empty() && is_dialog_folder(path_from_utf8(typed).parent_path())) {
        folder = path_from_utf8(typed).parent_path();
    } else if (is_dialog_folder(path_from_utf8(app.workspace_path).parent_path())) {
        folder = path_from_utf8(app.workspace_path).parent_path();
    } else {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, fs::path>> keyed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        const std::string name = unicode::utf8_lossy(utf8_of_path(it->path().filename()));
        if (!it->is_directory(kind) || name.starts_with(".")) continue;
        keyed.emplace_back(unicode::to_lower_full(name), it->path());
    }
    if (keyed.empty()) return std::nullopt;
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (keyed.size() > kMaxNeighbourFolders) keyed.resize(kMaxNeighbourFolders);
    NeighbourFolders found{folder, {}};
    for (auto& [key, path] : keyed) found.entries.push_back(std::move(path));
    return found;
}

void show_workspace_picker(const std::vector<fs::path>& entries, WorkspaceDialog& dialog, const App& app,
                           PanelIntents& intents) {
    std::optional<std::string> selected_path;
    std::optional<std::string> opened_path;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    for (const fs::path& entry : entries) {
        const std::string name = unicode::utf8_lossy(utf8_of_path(entry.filename()));
        const std::string path = utf8_of_path(entry);
        const PickerFolder judged = judge_picker_folder(entry, forever_client(app));
        const bool opens = judged.kind != PickerFolder::Kind::NotAnAddon;
        const bool open = path == app.workspace_path;
        const auto& recent = app.prefs.recent_workspaces;
        const bool is_recent = std::any_of(recent.begin(), recent.end(), [&](const std::string& r) {
            return ascii::equals_ignoring_case(r, path);
        });
        const bool selected = path == unicode::trim(dialog.open_folder_path);
        Badge badge{"Addon", palette::kSuccess, rgb(0x7DBE7F, 31)};
        if (open) {
            badge = {"Open", palette::kAccentHovered, rgb(0xE8743B, 36)};
        } else if (is_recent) {
            badge = {"Recent", palette::kMutedText, palette::kHovered};
        } else if (judged.kind == PickerFolder::Kind::FolderOfAddons) {
            badge = {"Addons", palette::kSuccess, rgb(0x7DBE7F, 31)};
        } else if (!opens) {
            badge = {"Not an addon", palette::kMutedText, palette::kHovered};
        }
        ImGui::PushID(path.c_str());
        const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        const bool clicked = ImGui::InvisibleButton("##row", ImVec2(width, 36.0f));
        const bool hovered = ImGui::IsItemHovered();
        if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && opens) {
            opened_path = path;
        } else if (clicked) {
            selected_path = path;
        }
        paint_picker_row(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), selected,
                         hovered, opens, name, judged.detail, badge);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    if (opened_path) {
        dialog.open_folder_path = *opened_path;
        dialog.mode = WorkspaceDialogMode::Closed;
        intents.open_workspace(*opened_path, dialog.open_folder_watch, dialog.open_folder_seed);
    } else if (selected_path) {
        dialog.open_folder_path = *selected_path;
    }
}

void show_open_workspace_dialog(WorkspaceDialog& dialog, const App& app, PanelIntents& intents) {
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
    dialog_caption("Addon source folder");
    sized_text_edit("##open_folder_path", dialog.open_folder_path, platform::example_projects_folder("MyNewAddon"),
                    std::max(ImGui::GetContentRegionAvail().x - 96.0f, 120.0f));
    ImGui::SameLine();
    if (styled_button("", fmt::format("Browse{}", kDialogEllipsis), secondary_look(34.0f, 14.0f), NAN).clicked) {
        const fs::path parent = path_from_utf8(app.workspace_path).parent_path();
        const std::optional<fs::path> start = is_dialog_folder(parent) ? std::optional(parent) : std::nullopt;
        pick_dialog_folder(dialog, &WorkspaceDialog::open_folder_path, app, intents, "Select an addon folder", start);
    }
    if (dialog.folder_picker_error) {
        themed_label({FontFamily::Proportional, 11.5f}, palette::kError, *dialog.folder_picker_error, true);
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();

    show_workspace_check(check_open_folder(dialog, app));

    if (std::optional<NeighbourFolders> neighbours = neighbour_folders(dialog, app)) {
        ImGui::BeginGroup();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
        dialog_caption(fmt::format("Folders in {}", utf8_of_path(neighbours->folder)).c_str());
        {
            FrameBox list({palette::kTransparent, palette::kBorder, 4.0f, 0, 0, 0, 0, true});
            show_workspace_picker(neighbours->entries, dialog, app, intents);
        }
        ImGui::PopStyleVar();
        ImGui::EndGroup();
    }

    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
    option_checkbox(dialog.open_folder_watch, "Watch for changes and hot reload",
                    "Rebuilds the Lua VM on save; world state is kept");
    option_checkbox(dialog.open_folder_seed, "Seed SavedVariables from the client WTF folder",
                    "Copied into the sandbox \xE2\x80\x94 the client files are only read");
    ImGui::PopStyleVar();
    ImGui::EndGroup();
}

void show_new_addon_tab(WorkspaceDialog& dialog, const App& app, PanelIntents& intents) {
    const AddonNameVerdict verdict = validate_addon_name(dialog.new_addon_name);
    const std::string_view trimmed = unicode::trim(dialog.new_addon_name);
    const std::string shown_name = trimmed.empty() ? "MyNewAddon" : std::string(trimmed);
    const float available = ImGui::GetContentRegionAvail().x;

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
    const float name_width = std::max(available - 150.0f, 160.0f);
    ImGui::BeginGroup();
    dialog_caption("Addon name");
    sized_text_edit("##new_addon_name", dialog.new_addon_name, "RaidNotes", name_width);
    if (verdict.message) {
        themed_label({FontFamily::Proportional, 11.5f}, rgb(0xF07A72), verdict.message->c_str());
    } else {
        themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText,
                    "Used for the folder, .toc, SavedVariables and slash command");
    }
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    dialog_caption("Interface (Retail)");
    // The example is the client's own number where one is known, the number
    // the field would be filled with.
    std::string example = dialog.new_addon_interface.empty() ? client_interface_number(app) : std::string();
    if (example.empty()) example = "120105";
    sized_text_edit("##new_addon_interface", dialog.new_addon_interface, example, 130.0f);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("## Interface: from the mounted client's build");
    ImGui::EndGroup();
    ImGui::PopStyleVar();

    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
    dialog_caption("Template");
    const struct {
        NewAddonTemplate kind;
        const char* icon;
        const char* description;
    } cards[] = {
        {NewAddonTemplate::Blank, "\xEE\x88\xB0", "A .toc and one Lua file that waits for ADDON_LOADED."},
        {NewAddonTemplate::EventsAndSlashCommand, "\xEE\x91\xBE",
         "Event frame, SavedVariables, and a /command with subcommands."},
        {NewAddonTemplate::Ace3Addon, icons::kPackage,
         "AceAddon, AceDB, and AceConsole through LibStub. Add Ace3 to Libs/ (or install it) for the client."},
    };
    const float card_width = (ImGui::GetContentRegionAvail().x - 2 * ImGui::GetStyle().ItemSpacing.x) / 3;
    for (std::size_t i = 0; i < std::size(cards); ++i) {
        if (i > 0) ImGui::SameLine();
        const bool selected = dialog.new_addon_template == cards[i].kind;
        std::vector<std::string> paths;
        for (const NewAddonFile& file : build_new_addon_files(shown_name, cards[i].kind, "0", false, false)) {
            paths.push_back(file.path);
        }
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 start = ImGui::GetCursorScreenPos();
        {
            FrameBox card({selected ? rgb(0xE8743B, 20) : palette::kFaint, selected ? palette::kAccent : palette::kBorder,
                           4.0f, 12, 12, 12, 12, false});
            ImGui::BeginGroup();
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + card_width - 24);
            ImGui::Dummy(ImVec2(card_width - 24, 0));
            themed_label({FontFamily::PhosphorFill, 18.0f}, selected ? palette::kAccent : palette::kMutedText,
                        cards[i].icon);
            themed_label({FontFamily::PlexSansSemibold, 12.5f}, palette::kText,
                        std::string(new_addon_template_label(cards[i].kind)).c_str());
            // Wrapped at the card's edge that the wrap position above sets.
            themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, cards[i].description);
            themed_label({FontFamily::Proportional, 10.5f}, palette::kFaintText,
                        unicode::join(paths, " \xC2\xB7 ").c_str());
            ImGui::PopTextWrapPos();
            const float height = ImGui::GetCursorScreenPos().y - start.y;
            if (height < 130) ImGui::Dummy(ImVec2(0, 130 - height));
            ImGui::EndGroup();
        }
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            dialog.new_addon_template = cards[i].kind;
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();

    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
    dialog_caption("Location");
    sized_text_edit("##new_addon_location", dialog.new_addon_location, platform::example_projects_folder(""),
                    std::max(ImGui::GetContentRegionAvail().x - 96.0f, 120.0f));
    ImGui::SameLine();
    if (styled_button("", fmt::format("Browse{}", kDialogEllipsis), secondary_look(34.0f, 14.0f), NAN).clicked) {
        pick_dialog_folder(dialog, &WorkspaceDialog::new_addon_location, app, intents, "Where to create the addon",
                           std::nullopt);
    }
    themed_label({FontFamily::Proportional, 11.0f}, palette::kFaintText,
                fmt::format("Creates {}", new_addon_target_text(dialog)).c_str());
    ImGui::PopStyleVar();
    ImGui::EndGroup();

    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
    option_checkbox(dialog.new_addon_include_tests, "Include skv_tests/ with a sample test",
                    "C_SKV.RegisterTest tests run in the Tests panel; the client never loads them");
    option_checkbox(dialog.new_addon_add_pkgmeta, "Add .pkgmeta for packaging", "Excludes skv_tests/ from release zips");
    ImGui::PopStyleVar();
    ImGui::EndGroup();
}

WorkspaceDialogRequests show_workspace_dialog(WorkspaceDialog& dialog, const App& app, PanelIntents& intents,
                                              WorkspaceDialogMode shown) {
    WorkspaceDialogRequests requests;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float width = std::min(display.x - 64.0f, 700.0f);

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 0.0f));
    themed_label({FontFamily::PlexSansSemibold, 16.0f}, palette::kText, "Open addon workspace");
    ImGui::SameLine(width - 12.0f - 28.0f);
    if (styled_button(icons::kX, "", quiet_look(palette::kMutedText, palette::kText, palette::kTransparent, 28, 7),
                      28.0f)
            .clicked) {
        requests.close = true;
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Close (Esc)");
    show_tab_strip(dialog, shown);

    // The body's margins are the child's own padding, so that what fills
    // the width available (the check card, the folder rows, wrapped text)
    // stops at the right margin.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20.0f, 18.0f));
    ImGui::BeginChild("##body", ImVec2(width, std::min(std::max(display.y - 220.0f, 200.0f), 520.0f)), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    ImGui::PushItemWidth(std::max(ImGui::GetContentRegionAvail().x, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 14.0f));
    if (shown == WorkspaceDialogMode::NewFromTemplate) {
        show_new_addon_tab(dialog, app, intents);
    } else {
        show_open_workspace_dialog(dialog, app, intents);
    }
    ImGui::PopStyleVar();
    ImGui::PopItemWidth();
    ImGui::EndChild();

    forget_outdated_creation_error(dialog);
    const WorkspaceDialogFooter footer = workspace_dialog_footer(dialog, app, shown);
    {
        FrameBox frame({palette::kSurface, palette::kTransparent, 0, 20, 20, 12, 12, true});
        const bool failed = shown == WorkspaceDialogMode::NewFromTemplate && !dialog.creation_error.empty();
        if (failed || footer.missing) {
            // A failure, or what the creation still needs, is read in full,
            // so it wraps where a folder is cut.
            const float text_width = std::max(ImGui::GetContentRegionAvail().x - 260.0f, 80.0f);
            ImGui::BeginChild("##footer_text", ImVec2(text_width, 30.0f), false, ImGuiWindowFlags_NoBackground);
            if (failed) {
                themed_label({FontFamily::Proportional, 11.0f}, rgb(0xF07A72), footer.text.c_str(), true);
            } else {
                themed_label({FontFamily::Proportional, 11.0f}, palette::kMutedText, footer.missing->c_str(), true);
            }
            ImGui::EndChild();
        } else {
            shell::workspace_folder_line(footer.text, ImGui::GetContentRegionAvail().x);
        }
        ImGui::SameLine(width - 20.0f - 260.0f + 20.0f);
        if (styled_button("", "Cancel", quiet_look(palette::kMutedText, palette::kText, palette::kStrongBorder, 30, 8),
                          NAN)
                .clicked) {
            requests.close = true;
        }
        ImGui::SameLine();
        ButtonStyle primary = primary_button_style();
        primary.height = 30;
        primary.padding = 14;
        if (!footer.enabled) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().DisabledAlpha);
        const char* icon = shown == WorkspaceDialogMode::NewFromTemplate ? icons::kSparkle : icons::kFolderOpen;
        const bool clicked = styled_button(icon, footer.label, primary, NAN).clicked;
        if (!footer.enabled) ImGui::PopStyleVar();
        if (clicked) requests.confirm = footer.enabled;
    }
    ImGui::PopStyleVar();
    return requests;
}

void workspace_dialog_step(WorkspaceDialog& dialog, const App& app, PanelIntents& intents) {
    const bool open = ImGui::IsPopupOpen(kDialogId);
    if (dialog.mode == WorkspaceDialogMode::Closed && !open) return;
    const WorkspaceDialogMode shown = dialog.mode;
    if (!open) {
        ImGui::OpenPopup(kDialogId);
        // The toolkit measures a modal in its first frame and shows it in
        // the next, which an idle window must draw without waiting for input.
        intents.redraw();
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0, 0, 0, 100.0f / 255.0f));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::kPanel.packed());
    ImGui::PushStyleColor(ImGuiCol_Border, palette::kStrongBorder.packed());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
    if (ImGui::BeginPopupModal(kDialogId, nullptr,
                               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
        // The mode may have been closed outside the dialog (or by the
        // picker's double click last frame): the modal must then let go
        // of the window too.
        if (shown != WorkspaceDialogMode::Closed) {
            const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
            // A text field being typed in puts back the text its edit began
            // with when Escape ends the edit; the same key closes the
            // dialog, which keeps every field as it was typed, as a click on
            // the backdrop does.
            std::optional<WorkspaceDialog> typed;
            if (escape) typed = dialog;
            ImGui::SetCursorPos(ImVec2(20, 14));
            WorkspaceDialogRequests requests = show_workspace_dialog(dialog, app, intents, shown);
            if (typed) dialog = std::move(*typed);
            const bool backdrop = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                                  !ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows |
                                                          ImGuiHoveredFlags_AllowWhenBlockedByPopup |
                                                          ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
            if (escape || backdrop) requests.close = true;
            if (requests.confirm) {
                if (shown == WorkspaceDialogMode::OpenFolder) {
                    dialog.mode = WorkspaceDialogMode::Closed;
                    intents.open_workspace(dialog.open_folder_path, dialog.open_folder_watch, dialog.open_folder_seed);
                } else {
                    create_new_addon(dialog, app, intents);
                }
            } else if (requests.close) {
                dialog.mode = WorkspaceDialogMode::Closed;
            }
        }
        if (dialog.mode == WorkspaceDialogMode::Closed) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(3);
}

WorkspaceDialogPanel::WorkspaceDialogPanel() { look_.place = PanelPlace::Floating; }

void WorkspaceDialogPanel::draw(PanelContext& context) {
    workspace_dialog_step(dialog_, context.model, context.intents);
}

void WorkspaceDialogPanel::on_event(const AppEvent& event, const App& model) {
    if (const auto* asked = std::get_if<WorkspaceDialogAsked>(&event)) {
        if (asked->folder) dialog_.open_folder_path = *asked->folder;
        open(model, asked->mode);
    } else if (const auto* answered = std::get_if<FolderPickAnswered>(&event)) {
        dialog_.folder_picker_error = answered->error;
    }
}

std::unique_ptr<Panel> make_workspace_dialog_panel(App&) { return std::make_unique<WorkspaceDialogPanel>(); }

}  // namespace skv
