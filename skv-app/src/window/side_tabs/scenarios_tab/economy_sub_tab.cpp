/*
 * Draws the money, mail, bags and auction house controls of a simulated game world. The sections
 * share one pattern: show the world's current values, edit values kept in ScenarioInputs, then
 * send a command through context.intents with copies of what it needs. The world is const here, so
 * lists are sorted and sizes edited on copies, and a row's remove button is noted during drawing
 * and acted on after its box closes. One catalog is taken per draw and serves item names and
 * searches in the sections that need them.
 */
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "side_tabs/scenarios_tab/scenario_widgets.h"
#include "side_tabs/scenarios_tab/scenarios_tab.h"
#include "theme/shell_paint.h"
#include "skv/app/model/app.h"
#include "skv/app/model/world_actions.h"
#include "skv/casc/game_catalog.h"
#include "skv/core/bag_contents.h"
#include "skv/lua/world/world.h"

namespace skv::scenarios {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr FontId kEconomyRowFont{FontFamily::Proportional, 11.0f};
// Indexed by bag number, in the same order as world.bags.slots. Raising kBagCount without adding a
// name would still compile, but would leave a null entry here.
constexpr std::array<const char*, kBagCount> kBagNames = {"Backpack", "Bag 1", "Bag 2", "Bag 3", "Bag 4",
                                                          "Reagent bag"};
const char* const kMailIcon = "\xEE\x88\x94";

// Gives null both without a catalog and for an unknown ID, so callers need one check. The pointer
// leads into the catalog and is valid no longer than it.
const ItemInfo* catalog_item(const Db2GameCatalog* catalog, std::uint32_t id) {
    if (catalog == nullptr) return nullptr;
    const auto found = catalog->items.find(id);
    return found != catalog->items.end() ? &found->second : nullptr;
}

// A known item reads as its name with the ID in brackets; an unknown ID of 25 reads "item 25".
std::string item_text(const Db2GameCatalog* catalog, std::uint32_t id) {
    if (const ItemInfo* item = catalog_item(catalog, id)) return fmt::format("{} ({})", item->name, id);
    return fmt::format("item {}", id);
}

// Pairs begin_label_grid with EndTable so callers can't miss the end. The callback gets grid_row
// to start each labelled row and isn't run when the table doesn't begin.
void grid(const char* id, const std::function<void(const std::function<void(const char*)>&)>& rows) {
    if (!begin_label_grid(id, 80.0f)) return;
    rows(grid_row);
    ImGui::EndTable();
}

void money_section(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world) {
    scenario_section_heading("Money", "PLAYER_MONEY");
    section_box([&] {
        note(fmt::format("GetMoney() = {} ({})", world.money_copper, format_money(world.money_copper)));
        // Three equal fields with two gaps between them: 320 of width with a spacing of 10 gives
        // (320 - 20) / 3 = 100 each.
        const float width = (ImGui::GetContentRegionAvail().x - 2 * ImGui::GetStyle().ItemSpacing.x) / 3;
        ImGui::SetNextItemWidth(width);
        drag_u64("##money_gold", inputs.money_input_gold, 0, kMaxU64, "%llug");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(width);
        drag_u64("##money_silver", inputs.money_input_silver, 0, 99, "%llus");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(width);
        drag_u64("##money_copper", inputs.money_input_copper, 0, 99, "%lluc");
    });
    // Computed after the fields are drawn, so it includes this frame's edits.
    const std::uint64_t amount =
        money_from_parts(inputs.money_input_gold, inputs.money_input_silver, inputs.money_input_copper);
    // Disabled while the inputs add up to what the world already has, so a press means a change in
    // the amount.
    if (event_action_row("\xEE\x87\x94", palette::kWarning, "Set money", "PLAYER_MONEY",
                         amount != world.money_copper)) {
        context.intents.command([amount](App& app) { set_money(app, amount); });
    }
}

// The inputs form a draft of one mail. The search sets the draft's attachment, Clear drops it, and
// receiving the mail uses it up.
void mail_section(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world,
                  const std::shared_ptr<const Db2GameCatalog>& catalog) {
    scenario_section_heading("Mail", "UPDATE_PENDING_MAIL");
    const bool open = world.mailbox_open;
    if (event_action_row(kMailIcon, palette::kHyperlink, open ? "Leave the mailbox" : "Open the mailbox",
                         open ? "MAIL_CLOSED" : "MAIL_SHOW", true)) {
        context.intents.command(toggle_mailbox);
    }
    if (const std::optional<ItemInfo> picked =
            show_item_search("mail_item_search", inputs.mail_item_search, inputs.item_names, catalog,
                             context.model.install.storage != nullptr)) {
        inputs.mail_attachment = picked->id;
    }
    if (inputs.mail_attachment) {
        note(fmt::format("Attached: {}", item_text(catalog.get(), *inputs.mail_attachment)));
        same_line_if_room(styled_button_natural_width("", "Clear", ghost_button_style(20)));
        // The attachment is optional, and resetting it hides this line from the next draw on.
        if (scenario_button("", "Clear", ghost_button_style(20))) inputs.mail_attachment.reset();
    }
    section_box([&] {
        note(fmt::format("{} mail(s) in the inbox", world.inbox_mails.size()));
        grid("##mail_grid", [&](const auto& row) {
            row("Sender");
            themed_text_edit(inputs.mail_sender, "Sender");
            row("Subject");
            themed_text_edit(inputs.mail_subject, "Subject");
            row("Gold");
            drag_u64("##mail_gold", inputs.mail_gold, 0, kMaxU64);
        });
    });
    const std::string sender = trimmed(inputs.mail_sender);
    // A sender is required after trimming; subject, gold and attachment may be left empty or zero.
    if (event_action_row(kMailIcon, palette::kWarning, "Receive mail", "UPDATE_PENDING_MAIL", !sender.empty())) {
        // The mail copies the attachment before the reset below, so the order matters. Sender,
        // subject and gold stay in the inputs for the next mail, which starts without an
        // attachment.
        MailItem mail{sender, inputs.mail_subject, money_from_parts(inputs.mail_gold, 0, 0), inputs.mail_attachment};
        inputs.mail_attachment.reset();
        context.intents.command([mail](App& app) { receive_mail(app, mail); });
    }
}

// Bag sizes are edited as a pending set and reach the world together through Apply bag sizes.
// Adding, removing and emptying are sent at once and go by the bags as the world has them.
void bags_section(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world,
                  const std::shared_ptr<const Db2GameCatalog>& catalog) {
    scenario_section_heading("Bags", "BAG_UPDATE");
    // Starts from the unapplied edits if there are any, otherwise from the world, so untouched
    // fields follow changes made elsewhere.
    std::array<std::uint32_t, kBagCount> sizes = inputs.pending_bag_sizes.value_or(world.bags.slots);
    // Holds the item whose remove button was pressed; the command is sent after the box is done.
    std::optional<BagItem> remove;
    section_box([&] {
        grid("##bag_sizes", [&](const auto& row) {
            for (std::size_t bag = 0; bag < kBagCount; ++bag) {
                row(kBagNames[bag]);
                drag_u32(fmt::format("##bag_size{}", bag).c_str(), sizes[bag], 0, 98, "%u slots");
            }
        });
        note("The backpack has the client's 16 slots (20 with an authenticator); bags 1-5 have none until you give "
             "them a size.");
        // A copy to sort, as the world's list is const and keeps its own order.
        std::vector<BagItem> items = world.bags.items;
        std::stable_sort(items.begin(), items.end(), [](const BagItem& a, const BagItem& b) {
            // Bag first, then slot: items at bag 1 slot 2, bag 0 slot 5 and bag 1 slot 1 are
            // listed as 0/5, 1/1, 1/2.
            return a.bag != b.bag ? a.bag < b.bag : a.slot < b.slot;
        });
        if (items.empty()) note("The bags are empty.");
        for (const BagItem& item : items) {
            // The remove buttons look alike, so each row needs an ID of its own or ImGui would
            // confuse them. Bag 2 slot 5 gives 2005; with sizes held to 98 slots, a slot number
            // can't run into the next bag's thousand.
            ImGui::PushID(static_cast<int>(item.bag * 1000 + item.slot));
            themed_label(kEconomyRowFont, palette::kText,
                         fmt::format("{} \u00B7 slot {} \u00B7 {} \u00D7{}",
                                     item.bag < kBagCount ? kBagNames[item.bag] : "Bag", item.slot,
                                     item_text(catalog.get(), item.item_id), item.count));
            same_line_if_room(styled_button_natural_width("\xEE\x93\xB6", "", ghost_button_style(18)));
            if (scenario_button("\xEE\x93\xB6", "", ghost_button_style(18), true, "Remove (BAG_UPDATE)")) remove = item;
            ImGui::PopID();
        }
    });
    // Pending sizes exist just while they differ from the world's. Dragging a size back to its old
    // value drops them, and Apply bag sizes is disabled again.
    if (sizes == world.bags.slots) {
        inputs.pending_bag_sizes.reset();
    } else {
        inputs.pending_bag_sizes = sizes;
    }
    if (remove) {
        // Bag and slot are copied out because the local optional is gone once this draw returns.
        context.intents.command([bag = remove->bag, slot = remove->slot](App& app) {
            remove_item_from_bag(app, bag, slot);
        });
    }
    if (event_action_row("\xEE\x86\xA0", palette::kHyperlink, "Apply bag sizes", "BAG_UPDATE",
                         inputs.pending_bag_sizes.has_value())) {
        // The command holds its own copy of the sizes, so the pending set can be dropped right
        // after.
        context.intents.command([sizes](App& app) { apply_bag_sizes(app, sizes); });
        inputs.pending_bag_sizes.reset();
    }
    if (const std::optional<ItemInfo> picked =
            show_item_search("bag_item_search", inputs.bag_item_search, inputs.item_names, catalog,
                             context.model.install.storage != nullptr)) {
        inputs.bag_item_id = picked->id;
    }
    section_box([&] {
        grid("##bag_add", [&](const auto& row) {
            row("Bag");
            // The remainder keeps the index inside the name table whatever bag_choice holds: with
            // six bags, 7 would show the name at index 1.
            if (ImGui::BeginCombo("##bag_choice", kBagNames[inputs.bag_choice % kBagCount])) {
                for (std::uint8_t bag = 0; bag < kBagCount; ++bag) {
                    if (ImGui::Selectable(kBagNames[bag], inputs.bag_choice == bag)) inputs.bag_choice = bag;
                }
                ImGui::EndCombo();
            }
            row("Item ID");
            drag_u32("##bag_item_id", inputs.bag_item_id, 0, 4294967295u);
            row("Count");
            drag_u32("##bag_item_count", inputs.bag_item_count, 1, 10000);
        });
        if (const ItemInfo* item = catalog_item(catalog.get(), inputs.bag_item_id)) {
            note(fmt::format("ItemSparse: {}", item->name));
        } else if (inputs.bag_item_id != 0) {
            // An unknown ID is pointed out but not refused; the button below asks for a nonzero ID
            // and room in the bag.
            note("Not in the install's items: the APIs will only know its ID.");
        }
    });
    // Asks the world's bags, not the pending sizes, so a larger size makes room here after it has
    // been applied.
    const bool has_room = first_free_bag_slot(world.bags, inputs.bag_choice).has_value();
    if (event_action_row("\xEE\x8F\x94", palette::kSuccess, "Add to bag", "BAG_UPDATE",
                         has_room && inputs.bag_item_id != 0, "Puts the item in the bag's first empty slot")) {
        // Copies the three values one by one, so the command doesn't refer back to the inputs.
        context.intents.command([bag = inputs.bag_choice, id = inputs.bag_item_id, count = inputs.bag_item_count](
                                    App& app) { add_item_to_bag(app, bag, id, count); });
    }
    if (!has_room) note(fmt::format("{} has no empty slot.", kBagNames[inputs.bag_choice % kBagCount]));
    if (event_action_row("\xEE\xB1\x94", palette::kMutedText, "Empty the bags", "BAG_UPDATE",
                         !world.bags.items.empty())) {
        context.intents.command(empty_bags);
    }
}

// Edits the list of results that browse queries are answered from. Results can be added, removed
// and cleared whether the auction house is open or closed.
void auction_section(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world,
                     const std::shared_ptr<const Db2GameCatalog>& catalog) {
    const bool open = world.auction_house.open;
    // Names the event that the next press of the button below is labelled with, so it switches
    // with the open state.
    scenario_section_heading("Auction house", open ? "AUCTION_HOUSE_CLOSED" : "AUCTION_HOUSE_SHOW");
    if (event_action_row("\xEE\x84\x92", palette::kHyperlink, open ? "Close the auction house" : "Open the auction house",
                         open ? "AUCTION_HOUSE_CLOSED" : "AUCTION_HOUSE_SHOW", true)) {
        context.intents.command(toggle_auction_house);
    }
    if (const std::optional<ItemInfo> picked =
            show_item_search("auction_item_search", inputs.auction_item_search, inputs.item_names, catalog,
                             context.model.install.storage != nullptr)) {
        inputs.auction_item_id = picked->id;
    }
    const std::vector<AuctionBrowseResult> results = world.auction_house.browse_results;
    // A position in the results list, noted in the loop and used after the box.
    std::optional<std::size_t> remove;
    section_box([&] {
        note("A browse query (C_AuctionHouse.SendBrowseQuery) is answered from these results on the next frame, "
             "filtered by name, level, item class, and quality, and sorted by price or name.");
        for (std::size_t i = 0; i < results.size(); ++i) {
            const AuctionBrowseResult& result = results[i];
            const ItemInfo* item = catalog_item(catalog.get(), result.item_id);
            // The position serves as the row's ID, since the same item may be listed more than
            // once.
            ImGui::PushID(static_cast<int>(i));
            themed_label(kEconomyRowFont, palette::kText,
                         fmt::format("{} \u00B7 {} listed \u00B7 from {}",
                                     item != nullptr ? item->name : fmt::format("item {}", result.item_id),
                                     result.total_quantity, format_money(result.min_price_copper)));
            same_line_if_room(styled_button_natural_width("\xEE\x93\xB6", "", ghost_button_style(18)));
            if (scenario_button("\xEE\x93\xB6", "", ghost_button_style(18))) remove = i;
            ImGui::PopID();
        }
        grid("##auction_grid", [&](const auto& row) {
            row("Item ID");
            drag_u32("##auction_item", inputs.auction_item_id, 0, 4294967295u);
            row("Item level");
            drag_u32("##auction_level", inputs.auction_item_level, 0, 4294967295u);
            // Refers to the last item submitted, the level field, and so has to stay directly
            // below it.
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("The item key's item level (0 for commodities)");
            row("Min price");
            // Held to 120 so that the formatted amount has a chance to fit beside the field.
            ImGui::SetNextItemWidth(std::min(120.0f, ImGui::GetContentRegionAvail().x));
            drag_u64("##auction_price", inputs.auction_min_price, 0, kMaxU64, "%lluc");
            // Formatted after the field is drawn, so the text matches a price being dragged in
            // this same frame.
            const std::string money = format_money(inputs.auction_min_price);
            same_line_if_room(note_width(money));
            note(money);
            row("Quantity");
            drag_u32("##auction_quantity", inputs.auction_quantity, 1, 1000000);
        });
    });
    if (remove) {
        // Removal goes by position and not by item ID, which tells two results for one item apart.
        // The position is the one in the list as drawn, so that list must keep the order of
        // browse_results.
        context.intents.command([index = *remove](App& app) { remove_auction_result(app, index); });
    }
    // An item ID is all that is required: level and price may stay 0, and the quantity field's
    // range starts at 1.
    if (event_action_row("\xEE\x8F\x94", palette::kSuccess, "Add result", "", inputs.auction_item_id != 0)) {
        AuctionBrowseResult result{inputs.auction_item_id, inputs.auction_item_level, inputs.auction_min_price,
                                   inputs.auction_quantity, false};
        context.intents.command([result](App& app) { add_auction_result(app, result); });
    }
    if (event_action_row("\xEE\xB1\x94", palette::kMutedText, "Clear results", "", !results.empty())) {
        context.intents.command(clear_auction_results);
    }
}

}  // namespace

// Fetches the catalog once and holds it until the last section is drawn, which keeps the item
// pointers taken from it valid. Like the combat tab's entry point, it needs context.world to be
// set.
void economy_sub_tab(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world) {
    const std::shared_ptr<const Db2GameCatalog> catalog = context.world->clone_game_catalog();
    money_section(inputs, context, world);
    shell::vertical_space(10);
    mail_section(inputs, context, world, catalog);
    shell::vertical_space(10);
    bags_section(inputs, context, world, catalog);
    shell::vertical_space(10);
    auction_section(inputs, context, world, catalog);
}

}  // namespace skv::scenarios
