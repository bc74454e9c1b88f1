#pragma once
// The Scenarios side tab: the simulated world edited by hand, in four
// sub-tabs (Combat, Units, Social, Economy), with the scenario profile,
// snapshot and reset rows under each. What is typed stays in the panel for
// the window's life; every change of the world is an App command from
// world_actions, run after the panels have drawn.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "item_search/item_search.h"
#include "panel/panel.h"
#include "skv/core/world_records.h"

namespace skv {

struct App;
struct EngineWorldState;

// What is typed into the Scenarios tab; kept while the window lives, never
// saved, never cleared by an action.
struct ScenarioInputs {
    // Units.
    std::string target_name;
    std::uint32_t target_level = 80;
    std::uint32_t aura_spell_id = 0;
    std::string aura_name;
    bool aura_is_helpful = false;
    // Social.
    std::string chat_type = "GUILD";
    std::string chat_sender;
    std::string chat_message;
    std::string addon_prefix;
    std::string addon_payload;
    // Combat.
    std::string encounter_search;
    std::uint32_t encounter_id = 0;
    std::string encounter_name;
    std::uint32_t encounter_difficulty_id = 14;
    std::uint8_t encounter_group_size = 20;
    std::uint32_t loot_item_id = 0;
    std::string loot_item_name;
    std::uint8_t loot_item_quality = 4;
    std::uint32_t loot_item_level = 0;
    ItemSearchState loot_item_search;
    // Economy.
    std::uint64_t money_input_gold = 0;
    std::uint64_t money_input_silver = 0;
    std::uint64_t money_input_copper = 0;
    std::string mail_sender;
    std::string mail_subject;
    std::uint64_t mail_gold = 0;
    std::optional<std::uint32_t> mail_attachment;
    ItemSearchState mail_item_search;
    std::optional<std::array<std::uint32_t, kBagCount>> pending_bag_sizes;
    std::uint8_t bag_choice = 0;
    std::uint32_t bag_item_id = 0;
    std::uint32_t bag_item_count = 1;
    ItemSearchState bag_item_search;
    std::uint32_t auction_item_id = 0;
    std::uint32_t auction_item_level = 0;
    std::uint64_t auction_min_price = 0;
    std::uint32_t auction_quantity = 1;
    ItemSearchState auction_item_search;
    // The profile row's name.
    std::string profile_name;
    // The item names every picker of the tab searches.
    ItemNameIndex item_names;
};

namespace scenarios {

// The chat frame's line for a received message: "[GUILD] [Bob-Realm]: hi",
// the sender trimmed, the message as typed.
std::string received_chat_line(std::string_view chat_type, std::string_view sender, std::string_view message);

// "Poor" to "Artifact"; a quality above 6 by its value modulo 7.
const char* quality_name(std::uint8_t quality);

// The sub-tabs' bodies; each reads the model and asks for its changes as
// commands.
void combat_sub_tab(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world);
void units_sub_tab(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world);
void social_sub_tab(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world);
void economy_sub_tab(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world);
void profile_rows(ScenarioInputs& inputs, PanelContext& context);
// The Combat sub-tab's last section: the recorded encounter's replay.
void recorded_timeline_section(PanelContext& context);

void scenarios_tab(ScenarioInputs& inputs, PanelContext& context);

}  // namespace scenarios

class ScenariosPanel final : public Panel {
public:
    ScenariosPanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override { scenarios::scenarios_tab(inputs_, context); }

    ScenarioInputs& inputs() { return inputs_; }

private:
    PanelLook look_;
    ScenarioInputs inputs_;
};

}  // namespace skv
