#pragma once
// Addon XML files (<Ui> documents, Bindings.xml) read into element trees. The
// loader never gives elements a meaning itself; it hands the tree on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/core/result.h"

namespace skv {

struct XmlElement {
    // The local name: the qualified name after its first colon.
    std::string tag;
    // Every attribute of the start tag in document order, named like tag,
    // with references replaced in the values.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    // All character data directly inside the element, in document order,
    // whitespace between children included.
    std::string text;
    // The 1-based line of the start tag's opening bracket.
    std::uint32_t line = 0;

    friend bool operator==(const XmlElement&, const XmlElement&) = default;
};

// Elements nest at most this deep. Deeper documents are refused with an XML
// error, so that nothing that walks a tree can run out of native stack.
inline constexpr std::size_t kMaxXmlDepth = 512;

// Reads a whole document. The label names the file in error messages
// ("MyAddon/Frames.xml"); an error is the whole message, for example
// "XML error in MyAddon/Frames.xml:3: unexpected end tag".
Result<XmlElement, std::string> parse_xml_document(std::string_view text, std::string_view file_label);

}  // namespace skv
