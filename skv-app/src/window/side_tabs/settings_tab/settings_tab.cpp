/*
 * Draws the Settings tab: the panel clears its record of the frame, then draws the sections one
 * after another through one SettingsUi that carries the context, the tab's own state and that
 * record. Sections read the model as const and ask for changes through intents, as prefs edits,
 * commands or panel events; commands run after the frame, so their lambdas hold copies of what was
 * chosen. The shared helpers further down draw text and controls and also note them in the record.
 * The list of game caches is kept between frames and dropped when an event or a button makes it
 * stale.
 */
#include "side_tabs/settings_tab/settings_tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "canvas/canvas_keys.h"
#include "canvas/driven_world.h"
#include "canvas/simulated_display.h"
#include "setup/install_pick.h"
#include "side_tabs/settings_tab/settings_sections.h"
#include "shell/hosted_pieces.h"
#include "theme/shell_paint.h"
#include "shell/side_panel.h"
#include "skv/app/common/app_version.h"
#include "skv/app/model/app.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/settings_actions.h"
#include "skv/app/model/update_host.h"
#include "skv/app/settings/data_folder.h"
#include "theme/icons.h"
#include "skv/app/update/update_check.h"
#include "skv/app/update/update_state.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/client_target.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/world/ui_state_readers.h"
#include "skv/lua/world/world.h"
#include "theme/button_looks.h"

namespace skv {

namespace settings_tab {

namespace {

constexpr std::string_view kRescanIcon = "\xEE\x82\x94";    // U+E094 arrows-clockwise
constexpr std::string_view kTrashIcon = "\xEE\x92\xA6";     // U+E4A6 trash
constexpr std::string_view kDownloadIcon = "\xEE\x88\x8C";  // U+E20C download-simple
constexpr std::string_view kSetupAgainIcon = "\xEE\x80\xB8";  // U+E038 arrow-counter-clockwise

// The segments' places for the record of the frame, laid out as the
// segmented control lays them: their widths inside a 3-point inset,
// 2 points apart.
void record_segments(SettingsUi& ui, const std::vector<Segment>& segments, const std::vector<float>& widths,
                     ImVec2 at) {
    // With the control at x = 100, two segments 40 and 50 wide are recorded at 103 to 143 and 145
    // to 195.
    constexpr float kInset = 3, kGap = 2, kHeight = 24;
    float x = at.x + kInset;
    // Stops at the shorter of the two lists, so a segment without a width is left out of the
    // record instead of reading past the end.
    for (std::size_t i = 0; i < segments.size() && i < widths.size(); ++i) {
        ui.shown.control(segments[i].label, {{x, at.y + kInset}, {x + widths[i], at.y + kInset + kHeight}}, true);
        x += widths[i] + kGap;
    }
}

void zoom_section(SettingsUi& ui) {
    section_start(ui, "Interface zoom");
    const App& app = ui.context.model;
    std::vector<Segment> segments;
    for (const float preset : kZoomPresets) segments.push_back({zoom_preset_label(preset), "", ""});
    // The segments mark the zoom asked; a window too small for it draws at
    // less, and the note under them says so. Marking the drawn zoom would
    // pick a preset merely near it (116 % as 115 %) that no click chose.
    const float stored = app.prefs.ui_zoom_factor;
    const float drawn = ui.context.window.drawn_zoom;
    // A drawn zoom of 0 or less doesn't count as held back, and a gap under half a percent is
    // ignored: 1.15 asked and 1.148 drawn gives no note, 1.15 asked and 1.10 drawn does.
    const bool held_back = drawn > 0 && drawn < stored - 0.005f;
    // Empty when the stored zoom lies between presets. before is then empty too, so picking any
    // segment counts as a change.
    std::optional<std::size_t> selected = zoom_preset_of(stored);
    const std::optional<std::size_t> before = selected;
    // Taken before the control is drawn, because drawing moves the cursor and record_segments
    // needs the corner where the control began.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // A side panel narrowed beside a small window has less room than the
    // labels' natural widths: the segments give up some of their padding.
    std::vector<float> widths;
    segmented_control_within(segments, selected, {FontFamily::Monospace, 11}, {FontFamily::Proportional, 13}, &widths);
    record_segments(ui, segments, widths, at);
    if (selected && selected != before) {
        const float zoom = kZoomPresets[*selected];
        ui.context.intents.edit_prefs([zoom](UserPrefs& prefs) { prefs.ui_zoom_factor = zoom; });
    }
    // Records the choice the frame began with, so a click shows up here once the prefs edit has
    // been applied.
    if (before) ui.shown.text("selected " + segments[*before].label);
    if (held_back) hint(ui, zoom_held_back_note(stored, drawn));
    hint(ui, "Ctrl + = and Ctrl + \u2212 also zoom the interface.");
}

// The game screen toolbar's display controls again. This tab does not
// drive the world, so what they choose reaches the model and the world by
// commands after the frame, and the game screen refits by an event.
void game_screen_section(SettingsUi& ui) {
    section_start(ui, "Game screen");
    const App& app = ui.context.model;
    PanelIntents& intents = ui.context.intents;
    const ImGuiIO& io = ImGui::GetIO();
    const float ppp = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;
    // The world's own metrics come before the prefs, so the controls show what is being simulated;
    // without a world the stored display stands in.
    const DisplaySettings metrics = ui.context.world ? ui.context.world->get_display_metrics() : app.prefs.display;

    const std::optional<ResolutionChoice> picked =
        choose_resolution(app.prefs, metrics, app.companion.recorded_display, "skv_settings_resolution");
    ui.shown.control("skv_settings_resolution", last_item_rect(), true);
    ui.shown.text(fmt::format("resolution {}\u00d7{}", metrics.physical_width, metrics.physical_height));
    if (picked) {
        intents.command([picked = *picked](App& model) {
            apply_display_settings(model, picked.display);
            if (picked.follows_game) model.prefs.display_follows_game = true;
        });
        intents.tell_panels(DisplayRefit{ppp});
    }

    const UiScaleChoice scale = choose_ui_scale(ui.state.ui_scale_edit, metrics);
    ui.shown.control("UI scale", last_item_rect(), true);
    // Dragging sends a display built from this frame's resolution and the live scale, while
    // committing goes through apply_display_settings. The two tests are independent, so one frame
    // may ask for both.
    if (scale.dragged) {
        intents.command([live = DisplaySettings{metrics.physical_width, metrics.physical_height, *scale.dragged}](
                            App& model) { show_display_in_world(model, live); });
    }
    if (scale.committed) {
        intents.command([committed = *scale.committed](App& model) {
            // Starts from the prefs as they stand when the command runs, so the scale is the one
            // value replaced and a resolution applied before then is kept.
            DisplaySettings next = model.prefs.display;
            next.ui_scale = committed;
            apply_display_settings(model, next);
        });
    }
    hint(ui, "UIParent is 768 / UI scale tall, as in the client. The canvas toolbar has the same controls.");
}

void install_section(SettingsUi& ui, std::optional<std::string>& picker_error) {
    section_start(ui, "World of Warcraft install");
    const App& app = ui.context.model;
    PanelIntents& intents = ui.context.intents;
    if (folder_field(ui, app.chosen_install_path, choose_install_path,
                     "Pick your World of Warcraft folder (or one of its client folders, such as _retail_)",
                     "World of Warcraft folder")) {
        browse_for_install(app, picker_error, intents);
    }
    if (button(ui, kRescanIcon, "Mount & rescan", settings_secondary(24, 8)).clicked) intents.command(rescan_directories);
    coloured(ui, 11.5f, palette::kFaintText, app.install.mount_status);
}

// The mount may be writing this client's cache folder.
bool mount_may_write(const App& app, const std::string& name) {
    // Both must hold: a mount job exists and the name is the current client target. The Delete
    // button of that row is disabled meanwhile, while the rows of other clients keep theirs.
    return app.install.mount_job.has_value() && app.client_target == name;
}

void game_cache_section(SettingsUi& ui) {
    section_start(ui, "Game data cache");
    const App& app = ui.context.model;
    PanelIntents& intents = ui.context.intents;
    coloured(ui, 12, palette::kMutedText, "Workspace client target");
    const std::string current = client_display_name(app.client_target);
    const float width = std::clamp(std::floor(ImGui::GetContentRegionAvail().x), 80.0f, 220.0f);
    ImGui::SetNextItemWidth(width);
    std::optional<std::string> picked;
    ui.shown.text("client target " + current);
    if (ImGui::BeginCombo("##client_target", current.c_str())) {
        for (const ClientTarget target : kClientTargets) {
            const std::string key(client_target_key(target));
            // The key is what gets compared and sent on; the display name is just for reading.
            if (ImGui::Selectable(client_display_name(key).c_str(), key == app.client_target)) picked = key;
        }
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Mount this client from the World of Warcraft folder; SKV caches its data");
    if (picked && *picked != app.client_target) {
        intents.command([key = *picked](App& model) { switch_client_target(model, key); });
    }
    hint(ui, "Each client's data is cached apart: switching back reads its cache.");

    // Listed once and kept, so the folder isn't read again in every frame. Resetting the optional
    // is how a finished mount, a reload or the buttons below ask for a fresh listing.
    if (!ui.state.game_caches) ui.state.game_caches = list_game_caches(resolve_cache_dir(app.data_dir) / "game_cache");
    const std::vector<GameCacheEntry> caches = *ui.state.game_caches;
    if (caches.empty()) hint(ui, "Nothing cached yet: mounting the install reads it and caches what it read.");
    const std::optional<GameCacheTarget>& mounted = app.install.cache_target;
    // The buttons note a name inside the loop and the work is asked for after it, once the rows
    // are drawn.
    std::optional<std::string> recache, remove;
    for (const GameCacheEntry& entry : caches) {
        // Every row has buttons with the same labels, so the entry's name is pushed to tell them
        // apart.
        ImGui::PushID(entry.name.c_str());
        const bool is_mounted = mounted && mounted->key.target == entry.name;
        strong(ui, 12, client_display_name(entry.name));
        ImGui::SameLine();
        coloured(ui, 11, palette::kFaintText, game_cache_detail(entry, is_mounted));
        // Needs the install's storage to be present and this row to be the mounted client.
        // Otherwise the button is drawn disabled and its tooltip gives the reason instead.
        const bool can_recache = app.install.storage && is_mounted;
        const Response again = button(ui, kRescanIcon, "Recache", settings_secondary(22, 8), can_recache);
        if (again.hovered) {
            ImGui::SetTooltip("%s", can_recache ? "Delete this cache and read the install again (if its files are "
                                                  "damaged, or to start fresh)"
                                                : "Only the mounted client's cache can be rebuilt");
        }
        if (again.clicked) recache = entry.name;
        ImGui::SameLine();
        const Response drop =
            button(ui, kTrashIcon, "Delete", settings_secondary(22, 8), !mount_may_write(app, entry.name));
        if (drop.hovered) {
            ImGui::SetTooltip("Remove this cache completely; the next mount of this client reads the install again");
        }
        if (drop.clicked) remove = entry.name;
        ImGui::PopID();
    }
    if (recache) {
        // Dropping the list makes the next draw of this section read the folder again; without
        // this the rows would keep showing the sizes from before.
        ui.state.game_caches.reset();
        intents.command([name = *recache](App& model) { recache_game_data(model, name); });
    }
    if (remove) {
        ui.state.game_caches.reset();
        intents.command([name = *remove](App& model) { rebuild_game_cache(model, name); });
    }
}

void setup_section(SettingsUi& ui) {
    section_start(ui, "Setup");
    const Response again = button(ui, kSetupAgainIcon, "Run first-time setup again", settings_secondary(24, 8));
    if (again.hovered) ImGui::SetTooltip("The install, workspace, and SavedVariables steps");
    // The wizard starts at its first step whenever it shows again.
    if (again.clicked) ui.context.intents.edit_prefs([](UserPrefs& prefs) { prefs.setup_complete = false; });
}

void updates_section(SettingsUi& ui) {
    section_start(ui, "Updates");
    const App& app = ui.context.model;
    const UpdateState& update = app.update;
    PanelIntents& intents = ui.context.intents;
    strong(ui, 12, fmt::format("SKV {}", kSkvVersion));
    // When updates aren't available, the version and the reason are the whole section and none of
    // the controls below are drawn.
    if (const std::optional<std::string> reason = explain_update_unavailable(update)) {
        hint(ui, fmt::format("Updates are off here: {}.", *reason));
        return;
    }
    const std::vector<Segment> channels = {{"Stable", "", "Stable releases only"},
                                           {"Preview", "", "Every release, including previews of the next version"}};
    // Position 0 is Stable and 1 is Preview. The mapping back to UpdateChannel below relies on the
    // same order, so the three places have to change together.
    std::optional<std::size_t> channel = update.update_channel == UpdateChannel::Preview ? 1 : 0;
    const std::optional<std::size_t> before = channel;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    std::vector<float> widths;
    segmented_control_within(channels, channel, kSettingsBody, {FontFamily::Proportional, 13}, &widths);
    record_segments(ui, channels, widths, at);
    if (channel != before) {
        const UpdateChannel picked = *channel == 1 ? UpdateChannel::Preview : UpdateChannel::Stable;
        intents.command([picked](App& model) { choose_update_channel(model, picked); });
    }
    ImGui::Dummy(ImVec2(0, 2));
    bool automatic = update.check_for_updates;
    const Response box = checkbox(ui, automatic, "Check for updates automatically");
    if (box.hovered) {
        ImGui::SetTooltip("At startup, at most once a day. SKV never installs an update you didn't ask for");
    }
    if (box.changed) intents.command([automatic](App& model) { set_update_checks_automatic(model, automatic); });
    // Disabled while update.check is set, so a second check can't be asked for from here in the
    // meantime.
    const bool check = button(ui, kRescanIcon, "Check for updates", settings_secondary(24, 8), !update.check).clicked;
    // Stays false when no update is on offer, because the button that sets it isn't drawn then.
    bool show = false;
    if (update.available) {
        ImGui::SameLine();
        show = button(ui, kDownloadIcon, "Show update", primary_button_style()).clicked;
    }
    if (check) intents.command(check_for_updates_now);
    if (show) intents.command(show_update_dialog);
    if (update.check_status) coloured(ui, 11.5f, palette::kFaintText, *update.check_status);
    if (update.skipped_update) {
        hint(ui, fmt::format("Skipped {}: automatic checks don't offer it.", *update.skipped_update));
    }
    if (update.settings) {
        hint(ui, fmt::format("A check downloads the signed update manifest from {} with a plain request: nothing "
                             "about you or your machine is sent.",
                             update_host_name(update.settings->host)));
    }
}

void key_bindings_section(SettingsUi& ui) {
    section_start(ui, "Key bindings");
    std::vector<lua::BindingRow> rows;
    // Without a world the list stays empty and gives the same hint as a world with no bindings;
    // the free key field below is drawn in both cases.
    if (ui.context.world != nullptr) rows = lua::list_bindings(*ui.context.world);
    if (rows.empty()) hint(ui, "No addon key bindings.");
    // The row buttons and the Press button feed this one value, so a key from the list and a typed
    // one take the same path at the end.
    std::optional<std::string> press;
    ButtonStyle key_look = settings_secondary(20, 8);
    key_look.label_font = {FontFamily::Monospace, 11};
    for (const lua::BindingRow& row : rows) {
        ImGui::PushID(row.key.c_str());
        const Response key = button(ui, "", row.key, key_look);
        if (key.hovered) ImGui::SetTooltip("Simulate pressing this key");
        if (key.clicked) press = row.key;
        ImGui::SameLine();
        const std::string command = row.override_binding ? row.command + "  (override)" : row.command;
        shell::truncated_label({FontFamily::Monospace, 11}, palette::kMutedText, command);
        ui.shown.text(command);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", command.c_str());
        ImGui::PopID();
    }
    // The child window holds the text field to 120 by 24, which leaves Press its place on the same
    // line.
    ImGui::BeginChild("##simulate_key", ImVec2(120, 24), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    themed_text_edit(ui.state.simulate_key_text, "Key, e.g. ALT-R");
    ImGui::EndChild();
    ImGui::SameLine();
    if (button(ui, "", "Press", settings_secondary(24, 8)).clicked) press = ui.state.simulate_key_text;
    hint(ui, "Keys typed on the canvas reach the bindings too when no frame takes them.");
    if (!press) return;
    // Spaces around the key are dropped, and a field that is blank after that sends nothing.
    std::string key(unicode::trim(*press));
    if (key.empty()) return;
    // The live world is built inside the command because it needs the writable model, which
    // drawing doesn't have. It is a named local so that it lasts through the whole key press.
    ui.context.intents.command([key](App& model) {
        ModelLiveWorld live(model);
        press_bound_key(DrivenWorld{model.world.get(), live}, key);
    });
}

}  // namespace

void section_start(SettingsUi& ui, std::string_view heading) {
    shell::vertical_space(12);
    section_label(heading);
    ui.shown.text(std::string(heading));
    shell::vertical_space(4);
}

// Reads ImGui's last item, so it has to be called straight after the control it is meant for; any
// item drawn in between would be measured instead. The game screen section uses it for choosers
// whose results are choices and not places.
Rect last_item_rect() {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return {{min.x, min.y}, {max.x, max.y}};
}

void hover_text(SettingsUi& ui, const std::string& text) {
    if (!ImGui::IsItemHovered()) return;
    // The text goes through %s so that a percent sign in it isn't read as a format.
    ImGui::SetTooltip("%s", text.c_str());
    ui.shown.text("hover " + text);
}

void hint(SettingsUi& ui, std::string_view text) { coloured(ui, kSettingsBody.size, palette::kFaintText, text); }

// The label is the last thing drawn, which is why callers can test for hover right after this
// call. The same text goes to the record and to the screen.
void coloured(SettingsUi& ui, float size, Rgba colour, std::string_view text) {
    ui.shown.text(std::string(text));
    themed_label({FontFamily::Proportional, size}, colour, text, true);
}

void strong(SettingsUi& ui, float size, std::string_view text) {
    ui.shown.text(std::string(text));
    themed_label({FontFamily::PlexSansSemibold, size}, palette::kText, text, true);
}

Response button(SettingsUi& ui, std::string_view icon, std::string_view label, const ButtonStyle& look, bool enabled,
                float min_width) {
    // A copy, so that a style the caller reuses, such as key_look for the binding rows, keeps its
    // full colours.
    ButtonStyle shown_look = look;
    if (!enabled) {
        // The toolkit's disabled alpha doesn't reach colours painted
        // directly, so a disabled button fades its own.
        for (Rgba* colour : {&shown_look.fill, &shown_look.hover_fill, &shown_look.border, &shown_look.hover_border,
                             &shown_look.text, &shown_look.hover_text}) {
            // Two fifths of the alpha: 255 becomes 102. The product is worked out as an int, so
            // doubling doesn't overflow the 8 bits before the division.
            colour->a = static_cast<std::uint8_t>(colour->a * 2 / 5);
        }
    }
    const Response response = shell::enabled_button(enabled, icon, label, shown_look, min_width);
    // A button with an icon and no label is recorded under its icon, as the browse button in
    // folder_field is.
    ui.shown.control(label.empty() ? std::string(icon) : std::string(label), response.rect, enabled);
    return response;
}

ButtonStyle settings_secondary(float height, float padding) {
    ButtonStyle look = secondary_button_style();
    look.height = height;
    look.padding = padding;
    return look;
}

Response checkbox(SettingsUi& ui, bool& value, std::string_view label) {
    // The click changes value here, so the checked note below tells the state after the click,
    // while the model still holds the old one until its edit is applied.
    const Response response = styled_checkbox(value, label);
    ui.shown.control(std::string(label), response.rect, true);
    if (value) ui.shown.text("checked " + std::string(label));
    return response;
}

bool pref_checkbox(SettingsUi& ui, bool UserPrefs::*field, std::string_view label, const char* hover) {
    // The member pointer lets one function serve many switches: the present value is read through
    // it, and the edit later writes the new value through the same pointer.
    bool value = ui.context.model.prefs.*field;
    const Response response = checkbox(ui, value, label);
    if (hover != nullptr && response.hovered) ImGui::SetTooltip("%s", hover);
    if (response.changed) ui.context.intents.edit_prefs([field, value](UserPrefs& prefs) { prefs.*field = value; });
    return response.changed;
}

bool folder_field(SettingsUi& ui, const std::string& chosen, void (*choose)(App&, const std::string&),
                  const char* hover, const char* placeholder) {
    // The browse button looks the same in every field, and the text is a
    // copy on the stack: the placeholder tells the fields apart.
    ImGui::PushID(placeholder);
    const Response browse = button(ui, icons::kFolderOpen, "", settings_secondary(24, 6), true, 26);
    if (browse.hovered) ImGui::SetTooltip("%s", hover);
    ImGui::SameLine();
    // Starts each frame from the model's path. An edit is sent as soon as the text changes, with
    // both the function and the text captured by value, and the field shows it from the model once
    // the command has run.
    std::string typed = chosen;
    if (themed_text_edit(typed, placeholder).changed) {
        ui.context.intents.command([choose, typed](App& model) { choose(model, typed); });
    }
    ImGui::PopID();
    return browse.clicked;
}

}  // namespace settings_tab

// Rounds to a whole percent, so 1.15 and 1.154 both read 115%.
std::string zoom_preset_label(float preset) {
    const float percent = preset * 100.0f;
    return fmt::format("{:.0f}%", percent);
}

std::string zoom_held_back_note(float stored, float drawn) {
    return fmt::format("Drawn at {}: the window is too small for {}. A larger window shows it.",
                       zoom_preset_label(drawn), zoom_preset_label(stored));
}

std::optional<std::size_t> zoom_preset_of(float zoom) {
    // Only the preset's own whole percent: the hotkeys store zooms between
    // the presets (116 %), and marking the nearest would show a choice that
    // no click made.
    for (std::size_t i = 0; i < std::size(kZoomPresets); ++i) {
        // With a preset at 1.15, a stored 1.152 matches and 1.16 doesn't. The tolerance also
        // absorbs float rounding, which an exact comparison would trip over.
        if (std::fabs(kZoomPresets[i] - zoom) < 0.005f) return i;
    }
    return std::nullopt;
}

// Bytes are divided by 1048576, so 1572864 shows as 1.5 MB. An entry without a key still gets its
// size, with a note in place of the version.
std::string game_cache_detail(const GameCacheEntry& entry, bool mounted) {
    return fmt::format("{} \u00b7 {:.1f} MB{}", entry.key ? entry.key->version : std::string("no readable cache"),
                       static_cast<double>(entry.size) / 1048576.0, mounted ? " \u00b7 mounted" : "");
}

SettingsTabPanel::SettingsTabPanel()
    : look_(shell::side_tab_look(SidePanelTab::Settings, "Settings", "Settings", icons::kGearSix)) {
    look_.at_bar_bottom = true;
}

void SettingsTabPanel::on_event(const AppEvent& event, const App&) {
    // A mount or a load may have written or replaced a cache folder.
    if (std::holds_alternative<MountDone>(event) || std::holds_alternative<WorldReloaded>(event)) {
        // The list isn't rebuilt here; game_cache_section does that the next time it draws.
        state_.game_caches.reset();
    }
}

void SettingsTabPanel::draw(PanelContext& context) {
    // Has to come first: the sections append to the record, so without this the items of earlier
    // frames would pile up.
    shown_.clear();
    // Holds references to the context and to this panel's members, so it is made anew for each
    // draw and must not outlive the call.
    settings_tab::SettingsUi ui{context, state_, shown_};
    std::optional<std::string> picker_error;
    settings_tab::zoom_section(ui);
    settings_tab::game_screen_section(ui);
    settings_tab::install_section(ui, picker_error);
    settings_tab::game_cache_section(ui);
    settings_tab::companion_section(ui);
    settings_tab::game_ui_section(ui);
    settings_tab::workspace_section(ui);
    settings_tab::coding_agents_section(ui);
    settings_tab::setup_section(ui);
    settings_tab::updates_section(ui);
    settings_tab::key_bindings_section(ui);
}

std::unique_ptr<Panel> make_settings_tab_panel(App&) { return std::make_unique<SettingsTabPanel>(); }

}  // namespace skv
