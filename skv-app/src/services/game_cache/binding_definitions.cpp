/*
 * Reads the install's binding XML and hands what it finds to the emulated world. One walk over the
 * element tree sorts modified clicks, command rows and binding bodies into three lists, and the
 * contexts and custom types are then collected from the same tree. The world's setters run in
 * every case, so without an install or a parsed XML they are given empty lists. The returned lines
 * are messages about what was read, and an empty list adds none.
 */
#include "skv/app/game_cache/binding_definitions.h"

#include <fmt/format.h>

#include "skv/addon_loader/blizzard_bindings.h"
#include "skv/core/ascii_text.h"
#include "skv/core/name_rules.h"
#include "skv/core/game_type.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Parents before children, children in document order; the explicit stack
// keeps deep files off the native stack.
template <class Visit>
void walk(const XmlElement& root, Visit&& visit) {
    // The stack holds pointers into the tree, so a visitor must not add or remove elements during
    // the walk.
    std::vector<const XmlElement*> stack{&root};
    while (!stack.empty()) {
        const XmlElement* element = stack.back();
        stack.pop_back();
        visit(*element);
        // Pushed last to first because the stack pops from its end: children A and B go on as B,
        // A, so A and everything below it is visited before B.
        for (auto child = element->children.rbegin(); child != element->children.rend(); ++child) {
            stack.push_back(&*child);
        }
    }
}

std::optional<std::string> attribute(const XmlElement& element, std::string_view name) {
    return lookup_case_insensitive(element.attributes, name);
}

// Exactly "true" in any letter case; "1" or " true" are not.
bool reads_true(const std::optional<std::string>& value) { return value && ascii::equals_ignoring_case(*value, "true"); }

}  // namespace

std::vector<std::string> apply_binding_definitions(lua::World& world, const AddonFileSource* install,
                                                   const std::string& client_target) {
    std::vector<std::string> lines;
    // This name goes only into the messages; the binding bodies carry a path cut from the XML's
    // own.
    const std::string file_name = fmt::format("Interface/AddOns/Blizzard_FrameXML/Bindings_{}.xml",
                                              game_file_word(game_type_of_key(client_target)));
    std::optional<BlizzardBindingsXml> xml;
    if (install != nullptr) xml = read_blizzard_bindings_xml(*install);

    Pairs clicks;
    Pairs rows;
    std::vector<lua::BlizzardBindingBody> bodies;
    if (xml) {
        std::string file;
        // Drops what stands before the game's path: "data/Interface/AddOns/X.xml" becomes
        // "Interface/AddOns/X.xml". A path without that part leaves `file` empty.
        if (const std::size_t at = xml->path.find("Interface/AddOns/"); at != std::string::npos) {
            file = xml->path.substr(at);
        }
        walk(xml->root, [&](const XmlElement& element) {
            if (ascii::equals_ignoring_case(element.tag, "modifiedclick")) {
                auto action = attribute(element, "action");
                auto fallback = attribute(element, "default");
                if (action && fallback) clicks.emplace_back(*action, *fallback);
                // Ends the visit of this element only; the walk still goes on to its children.
                return;
            }
            if (!ascii::equals_ignoring_case(element.tag, "binding")) return;
            const auto name = attribute(element, "name");
            if (!name) return;
            // A hidden binding has no row, yet a key bound to it still runs.
            bodies.push_back({*name, element.text, static_cast<std::int64_t>(element.line), file,
                              reads_true(attribute(element, "runOnUp"))});
            if (reads_true(attribute(element, "hidden"))) return;
            const std::string category = attribute(element, "category").value_or("");
            // A header becomes a row of its own just ahead of its binding: "JUMP" with the header
            // "MOVEMENT" gives "HEADER_MOVEMENT", then "JUMP", both in the binding's category.
            // Header rows are counted in the message below.
            if (auto header = attribute(element, "header")) rows.emplace_back("HEADER_" + *header, category);
            rows.emplace_back(*name, category);
        });
    }
    // The count has to be read before the list is moved into the world; the rows below keep the
    // same order.
    if (!clicks.empty()) {
        lines.push_back(fmt::format("Read {} modified click bindings from {}; IsModifiedClick answers with them.",
                                    clicks.size(), file_name));
    }
    world.set_modified_clicks(std::move(clicks));
    if (!rows.empty()) {
        lines.push_back(fmt::format("Read {} key binding rows from {}; GetNumBindings / GetBinding answer with them.",
                                    rows.size(), file_name));
    }
    world.set_binding_commands(std::move(rows));
    world.set_binding_contexts(xml ? collect_binding_attributes(xml->root, "bindingContext") : Pairs{});
    world.set_custom_binding_types(xml ? collect_binding_attributes(xml->root, "customBindingID") : Pairs{});
    world.set_blizzard_binding_bodies(std::move(bodies));
    return lines;
}

}  // namespace skv
