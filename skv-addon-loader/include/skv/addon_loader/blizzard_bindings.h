#pragma once
// Small readers of Blizzard's UI files in the mounted install: one file of
// Blizzard's addons by its path under the AddOns folder, the key-binding
// definitions of the client's game type, and the (binding, attribute) pairs
// of such a tree.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/addon_loader/file_source.h"
#include "skv/addon_loader/xml_reader.h"

namespace skv {

struct BlizzardUiFile {
    // As given, with forward slashes.
    std::string path;
    std::string text;
};

struct BlizzardBindingsXml {
    std::string path;
    XmlElement root;
};

// Reads "Interface\AddOns\<relative path>" from the install; a missing file
// appends the relative path as given to missing.
std::optional<BlizzardUiFile> read_blizzard_ui_file(const AddonFileSource& install, std::vector<std::string>& missing,
                                                    std::string_view relative_path);

// "Interface/AddOns/Blizzard_FrameXML/Bindings_Camelot.xml" for the forever
// client, else Bindings_Standard.xml, parsed. Nothing when it is missing or
// not well-formed.
std::optional<BlizzardBindingsXml> read_blizzard_bindings_xml(const AddonFileSource& install);

// Depth first in document order: for every element whose tag is Binding in
// any letter case and that has both a name and the attribute (names in any
// letter case), the pair of their values.
std::vector<std::pair<std::string, std::string>> collect_binding_attributes(const XmlElement& root,
                                                                            std::string_view attribute);

}  // namespace skv
