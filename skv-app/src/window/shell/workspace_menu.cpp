/*
 * Builds the menu of recent workspaces, draws it and turns a click in it into a request. In each
 * frame the stored paths become rows holding a name and a state, and a click on a row or its x is
 * only noted while the rows are drawn. Once the whole menu is laid out, the noted removal, choice
 * or button press goes to the intents; the App is only read here.
 */
#include "shell/workspace_menu.h"

#include <imgui.h>

#include <cmath>
#include <optional>

#include "shell/workspace_dialog.h"
#include "skv/app/model/live_addons.h"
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


// Takes the last component of the path. A trailing separator leaves that component empty, so the
// parent's name is tried next: "D:/work/Foo/" gives "Foo". A bare root such as "/" has no name
// either way and is shown as the path itself.
std::string display_name_of(const std::string& path) {
    const fs::path as_path = path_from_utf8(path);
    std::string name = unicode::utf8_lossy(utf8_of_path(as_path.filename()));
    if (name.empty()) name = unicode::utf8_lossy(utf8_of_path(as_path.parent_path().filename()));
    return name.empty() ? path : name;
}

// Cuts at the end of the first character instead of after one byte, so a letter of several UTF-8
// bytes reaches the font whole.
std::string first_letter(const std::string& name) {
    if (name.empty()) return "?";
    const std::size_t end = unicode::next_char_offset(name, 0);
    return to_upper_text(std::string_view(name).substr(0, end));
}

// The base for the menu's wide buttons and for the small x of a row, which then sets its own
// height, padding and colours.
ButtonStyle menu_item_look() {
    ButtonStyle style = subtle_button_style();
    style.text = palette::kText;
    style.height = 30;
    return style;
}

Response menu_item_with_shortcut(const char* icon, const char* label, const char* shortcut) {
    const Response response = styled_button(icon, label, menu_item_look(), ImGui::GetContentRegionAvail().x);
    // The shortcut is painted over the finished button and adds no item of its own. It ends 8
    // pixels inside the right edge: on a button that ends at x = 380, a text 40 wide starts at
    // 332.
    if (shortcut[0] != '\0') {
        const FontId font{FontFamily::Monospace, 10.5f};
        ImFont* face = theme_font(font);
        if (face == nullptr) face = ImGui::GetFont();
        const float width = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, shortcut).x;
        const float middle = (response.rect.min.y + response.rect.max.y) / 2;
        ImGui::GetWindowDrawList()->AddText(face, font.size,
                                            ImVec2(response.rect.max.x - 8 - width, middle - font.size / 2),
                                            palette::kFaintText.packed(), shortcut);
    }
    return response;
}

// Draws one row's inside; fills the removal slot when its x is clicked.
void recent_workspace_row(const RecentWorkspaceRow& row, std::optional<std::string>& removal) {
    // Position and width are read before the first item, because both change as the row is laid
    // out.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    Rgba fill = palette::kFaint;
    Rgba border = palette::kBorder;
    Rgba letter = row.missing ? palette::kFaintText : palette::kMutedText;
    if (row.current) {
        fill = rgb(0xE8743B, 36);
        border = rgb(0xE8743B, 128);
        letter = palette::kAccentHovered;
    }
    painter->AddRectFilled(start, ImVec2(start.x + 30, start.y + 30), fill.packed(), 4);
    // The half-pixel inset puts the thin outline on pixel centres, inside the 30 by 30 square.
    painter->AddRect(ImVec2(start.x + 0.5f, start.y + 0.5f), ImVec2(start.x + 29.5f, start.y + 29.5f), border.packed(),
                     4);
    const FontId letter_font{FontFamily::SairaBold, 13.0f};
    ImFont* face = theme_font(letter_font);
    if (face == nullptr) face = ImGui::GetFont();
    const std::string shown_letter = first_letter(row.display_name);
    const ImVec2 size = face->CalcTextSizeA(letter_font.size, FLT_MAX, 0.0f, shown_letter.c_str());
    painter->AddText(face, letter_font.size, ImVec2(start.x + 15 - size.x / 2, start.y + 15 - size.y / 2),
                     letter.packed(), shown_letter.c_str());
    // Painting through the draw list does not move the layout cursor. This reserves the square's
    // area; without it the two labels would be drawn over the letter.
    ImGui::Dummy(ImVec2(30, 30));
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 2.0f));
    themed_label({FontFamily::PlexSansMedium, 12.5f}, row.missing ? palette::kMutedText : palette::kText,
                row.display_name.c_str());
    themed_label({FontFamily::Proportional, 10.5f}, row.missing ? palette::kError : palette::kFaintText,
                recent_workspace_detail(row).c_str());
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    ImGui::SameLine(width - 20);
    // The current workspace gets a check mark in place of the x, and the early return means that
    // this menu cannot remove it.
    if (row.current) {
        themed_label({FontFamily::Proportional, 12.5f}, palette::kAccent, std::string(kIconCheck).c_str());
        return;
    }
    ButtonStyle x = menu_item_look();
    x.text = palette::kMutedText;
    x.hover_text = palette::kText;
    x.height = 20;
    x.padding = 0;
    ImGui::PushID(row.path.c_str());
    if (styled_button(icons::kX, "", x, 20).clicked) removal = row.path;
    ImGui::PopID();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Remove from recents");
}

}  // namespace

std::vector<RecentWorkspaceRow> recent_workspace_rows(const App& app) {
    const std::optional<fs::path> client_addons =
        existing_client_addons_dir(app.prefs.retail_install_path, app.client_target);
    std::vector<RecentWorkspaceRow> rows;
    for (const std::string& path : app.prefs.recent_workspaces) {
        std::error_code ec;
        RecentWorkspaceRow row;
        row.path = path;
        row.display_name = display_name_of(path);
        // With the error code, a path that cannot be examined counts as missing instead of
        // throwing. The live AddOns folder counts as missing even though it exists, which sends a
        // click on it to the dialog.
        row.missing = !fs::is_directory(path_from_utf8(path), ec) || names_live_addons_folder(path, client_addons);
        // Differences in ASCII case are ignored, so "D:/Work" matches an open "d:/work". A row can
        // be current and missing at once.
        row.current = ascii::equals_ignoring_case(path, app.workspace_path);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string recent_workspace_detail(const RecentWorkspaceRow& row) {
    return row.missing ? "Folder not found" : row.path;
}

void choose_recent_workspace(const App& app, PanelIntents& intents, const RecentWorkspaceRow& row) {
    if (row.missing) {
        intents.open_workspace_dialog(WorkspaceDialogMode::OpenFolder, row.path);
        return;
    }
    // Watching follows the saved preference here, whereas create_new_addon passes true whatever
    // the preference says.
    intents.open_workspace(row.path, app.prefs.auto_watch_workspace, false);
}

void show_workspace_menu(const App& app, PanelIntents& intents) {
    // An item without height that keeps the popup's content at least 380 pixels wide.
    ImGui::Dummy(ImVec2(380, 0));
    paint_text_job(ImGui::GetWindowDrawList(), {ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y},
                   styled_text_job("Recent workspaces", {FontFamily::SairaSemibold, 10.5f}, palette::kFaintText, 0.1f));
    // The heading above was painted, not laid out, so its height is reserved by hand.
    ImGui::Dummy(ImVec2(0, 12));
    const std::vector<RecentWorkspaceRow> rows = recent_workspace_rows(app);
    std::optional<std::string> removal;
    std::optional<RecentWorkspaceRow> chosen;
    if (rows.empty()) themed_label({FontFamily::Proportional, 12.0f}, palette::kFaintText, "None yet");
    for (const RecentWorkspaceRow& row : rows) {
        ImGui::PushID(row.path.c_str());
        const ImVec2 start = ImGui::GetCursorScreenPos();
        {
            // The inner block ends the box before the row's rectangle is measured below.
            FrameBox frame({row.current ? palette::kFaint : palette::kTransparent, palette::kTransparent, 4, 8, 8, 6, 6,
                            true});
            recent_workspace_row(row, removal);
        }
        const bool hovered = ImGui::IsMouseHoveringRect(start, ImGui::GetItemRectMax());
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // The click is tested against the row's whole rectangle, which also contains the x. The x
        // was handled first and has filled the removal slot by now, so one click cannot both
        // remove a row and open it.
        if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && !row.current && !removal) chosen = row;
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, 3));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 3));
    const bool open_folder = menu_item_with_shortcut(icons::kFolderOpen, "Open folder\xE2\x80\xA6", "Ctrl+O").clicked;
    const bool new_addon = menu_item_with_shortcut(icons::kFilePlus, "New addon from template\xE2\x80\xA6", "").clicked;

    // The edit owns a copy of the path, since the local slot ends with this call. The popup is not
    // closed, so several entries can be removed one after another.
    if (removal) {
        intents.edit_prefs(
            [path = *removal](UserPrefs& prefs) { remove_recent_workspace(prefs.recent_workspaces, path); });
    }
    if (chosen) {
        ImGui::CloseCurrentPopup();
        choose_recent_workspace(app, intents, *chosen);
    }
    if (open_folder || new_addon) {
        ImGui::CloseCurrentPopup();
        intents.open_workspace_dialog(new_addon ? WorkspaceDialogMode::NewFromTemplate
                                                : WorkspaceDialogMode::OpenFolder);
    }
}

}  // namespace skv
