#include <fmt/format.h>
#include <imgui.h>

#include <array>
#include <string>

#include "side_tabs/scenarios_tab/scenario_widgets.h"
#include "side_tabs/scenarios_tab/scenarios_tab.h"
#include "theme/shell_paint.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/model/app.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/world_actions.h"
#include "skv/lua/world/world.h"

namespace skv::scenarios {

namespace {

constexpr std::array<const char*, 6> kChatTypes = {"GUILD", "WHISPER", "PARTY", "RAID", "SAY", "OFFICER"};
constexpr std::array<std::uint8_t, 4> kChatNoticeColour = {0x34, 0xD3, 0x99, 0xFF};

constexpr float kChatTypeWidth = 84;
constexpr float kLatencyWidth = 90;

void chat_type_combo(const char* id, std::string& chat_type) {
    ImGui::SetNextItemWidth(kChatTypeWidth);
    if (!ImGui::BeginCombo(id, chat_type.c_str())) return;
    for (const char* type : kChatTypes) {
        if (ImGui::Selectable(type, chat_type == type)) chat_type = type;
    }
    ImGui::EndCombo();
}

void chat_section(ScenarioInputs& inputs, PanelContext& context) {
    scenario_section_heading("Chat", "CHAT_MSG_*");
    section_box([&] {
        chat_type_combo("##chat_channel", inputs.chat_type);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(-1.0f);
        themed_text_edit(inputs.chat_sender, "Sender-Realm");
        themed_text_edit(inputs.chat_message, "Message");
    });
    const std::string sender = trimmed(inputs.chat_sender);
    const std::string event = "CHAT_MSG_" + inputs.chat_type;
    if (event_action_row("\xEE\x85\xBC", palette::kSuccess, "Receive the message", event,
                         !sender.empty() && !inputs.chat_message.empty())) {
        std::string line = received_chat_line(inputs.chat_type, inputs.chat_sender, inputs.chat_message);
        context.intents.command([event, text = inputs.chat_message, sender, line](App& app) {
            fire_chat_event_and_log(app, event, text, sender, line, kChatNoticeColour);
        });
    }
}

void addon_message_section(ScenarioInputs& inputs, PanelContext& context) {
    scenario_section_heading("Addon message", "CHAT_MSG_ADDON");
    if (inputs.addon_prefix.empty()) {
        for (const auto& [name, entry] : context.model.addons().addons) {
            if (entry.origin < AddonOrigin::Installed) {
                inputs.addon_prefix = name;
                break;
            }
        }
    }
    section_box([&] {
        ImGui::SetNextItemWidth(110.0f);
        themed_text_edit(inputs.addon_prefix, "Prefix");
        same_line_if_room(kChatTypeWidth);
        chat_type_combo("##addon_channel", inputs.chat_type);
        themed_text_edit(inputs.addon_payload, "Payload");
        // The Chat section's sender, in a field of this section's own id (a
        // text edit's id is its text's address).
        ImGui::PushID("addon_sender");
        themed_text_edit(inputs.chat_sender, "Sender-Realm");
        ImGui::PopID();
    });
    const std::string sender = trimmed(inputs.chat_sender);
    if (event_action_row("\xEE\x83\xB2", palette::kHyperlink, "Receive the addon message", "CHAT_MSG_ADDON",
                         !inputs.addon_prefix.empty() && !sender.empty(),
                         "Delivered only if an addon registered the prefix, like the client; the Comms tab shows it "
                         "either way")) {
        context.intents.command(
            [prefix = inputs.addon_prefix, payload = inputs.addon_payload, type = inputs.chat_type, sender](App& app) {
                inject_addon_message(app, prefix, payload, type, sender, "");
            });
    }
    note("Fake players (in the activity bar) send and answer addon messages as group members.");
}

void network_section(PanelContext& context, const EngineWorldState& world) {
    scenario_section_heading("Network", "GetNetStats");
    NetworkState network = world.network;
    section_box([&] {
        note("SKV has no server: no traffic, and the latency set here (home, then world).");
        grid_label("Home");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(kLatencyWidth);
        drag_u32("##latency_home", network.latency_home_ms, 0, 10000, "%u ms");
        // The world's label and field go together, beside the home's or under it.
        same_line_if_room(grid_label_width("World") + ImGui::GetStyle().ItemSpacing.x + kLatencyWidth);
        grid_label("World");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(kLatencyWidth);
        drag_u32("##latency_world", network.latency_world_ms, 0, 10000, "%u ms");
    });
    if (network == world.network) return;
    context.intents.command([network](App& app) { set_network_latency(app, network); });
}

}  // namespace

std::string received_chat_line(std::string_view chat_type, std::string_view sender, std::string_view message) {
    return fmt::format("[{}] [{}]: {}", chat_type, trimmed(sender), message);
}

void social_sub_tab(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world) {
    chat_section(inputs, context);
    shell::vertical_space(10);
    addon_message_section(inputs, context);
    shell::vertical_space(10);
    network_section(context, world);
}

}  // namespace skv::scenarios
