#include "skv/addon_loader/blizzard_bindings.h"

#include <fmt/format.h>

#include <algorithm>

#include "skv/core/ascii_text.h"
#include "skv/core/game_type.h"

namespace skv {

namespace {

std::optional<std::string_view> attribute_value(const XmlElement& element, std::string_view name) {
    for (const auto& [key, value] : element.attributes) {
        if (ascii::equals_ignoring_case(key, name)) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<BlizzardUiFile> read_blizzard_ui_file(const AddonFileSource& install, std::vector<std::string>& missing,
                                                    std::string_view relative_path) {
    std::string backslashed(relative_path);
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    std::optional<std::string> text = install.read_text("Interface\\AddOns\\" + backslashed);
    if (!text) {
        missing.emplace_back(relative_path);
        return std::nullopt;
    }
    return BlizzardUiFile{std::string(relative_path), std::move(*text)};
}

std::optional<BlizzardBindingsXml> read_blizzard_bindings_xml(const AddonFileSource& install) {
    const std::string path =
        fmt::format("Interface/AddOns/Blizzard_FrameXML/Bindings_{}.xml", game_file_word(install.game_type()));
    std::optional<std::string> text = install.read_text(path);
    if (!text) return std::nullopt;
    auto root = parse_xml_document(*text, path);
    if (!root) return std::nullopt;
    return BlizzardBindingsXml{path, std::move(*root)};
}

std::vector<std::pair<std::string, std::string>> collect_binding_attributes(const XmlElement& root,
                                                                            std::string_view attribute) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<const XmlElement*> stack{&root};
    while (!stack.empty()) {
        const XmlElement* element = stack.back();
        stack.pop_back();
        if (ascii::equals_ignoring_case(element->tag, "binding")) {
            auto name = attribute_value(*element, "name");
            auto value = attribute_value(*element, attribute);
            if (name && value) pairs.emplace_back(*name, *value);
        }
        for (auto child = element->children.rbegin(); child != element->children.rend(); ++child) {
            stack.push_back(&*child);
        }
    }
    return pairs;
}

}  // namespace skv
