/*
 * Checks the XML reader through two helpers, one for documents that must parse and one for those
 * that must fail. Successful parses are compared as trees of tags, attributes, text and line
 * numbers. Failures are mostly compared as whole messages, so wording, line and byte position are
 * all part of what the tests hold fixed. The end of the file covers broken UTF-8, the depth limit
 * and very long attribute lists.
 */
#include "skv/addon_loader/xml_reader.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// EXPECT records a failure without leaving the function, so an empty element is returned in place
// of a missing result and the test can go on.
XmlElement parse_ok(std::string_view text) {
    auto root = parse_xml_document(text, "A/x.xml");
    EXPECT_TRUE(root.has_value()) << (root.has_value() ? "" : root.error());
    return root.has_value() ? *root : XmlElement{};
}

// Returns an empty string if the text parses after all, which then fails the caller's comparison
// too.
std::string parse_error(std::string_view text) {
    auto root = parse_xml_document(text, "A/x.xml");
    EXPECT_FALSE(root.has_value()) << text;
    return root.has_value() ? "" : root.error();
}

TEST(XmlReader, ReadsElementsAttributesTextAndLines) {
    XmlElement root = parse_ok("<Ui xmlns=\"http://x\" xmlns:ui=\"y\"><Frame name=\"A\" Parent='UIParent'/>\n"
                               "<ui:Frame name=\"B\">hi<Size x=\"1\"/>there</ui:Frame></Ui>");
    EXPECT_EQ(root.tag, "Ui");
    EXPECT_EQ(root.line, 1u);
    // Namespace prefixes are dropped from attributes and tags alike: "xmlns:ui" becomes "ui" and
    // "ui:Frame" becomes "Frame".
    EXPECT_EQ(root.attributes, (Attributes{{"xmlns", "http://x"}, {"ui", "y"}}));
    EXPECT_EQ(root.text, "\n");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].tag, "Frame");
    EXPECT_EQ(root.children[0].line, 1u);
    EXPECT_EQ(root.children[0].attributes, (Attributes{{"name", "A"}, {"Parent", "UIParent"}}));
    const XmlElement& b = root.children[1];
    EXPECT_EQ(b.tag, "Frame");
    EXPECT_EQ(b.line, 2u);
    // Text before and after a child is joined, so where the child stood within the text isn't
    // kept.
    EXPECT_EQ(b.text, "hithere");
    ASSERT_EQ(b.children.size(), 1u);
    EXPECT_EQ(b.children[0].attributes, (Attributes{{"x", "1"}}));
}

TEST(XmlReader, ByteOrderMarkIsSkippedBeforeLinesAreCounted) {
    XmlElement marked = parse_ok("\xEF\xBB\xBF<Ui>\n<Frame/></Ui>");
    XmlElement plain = parse_ok("<Ui>\n<Frame/></Ui>");
    EXPECT_EQ(marked, plain);
    EXPECT_EQ(marked.children.at(0).line, 2u);
    EXPECT_EQ(parse_error("\xEF\xBB\xBF<Ui>\n</Frame>"),
              "XML error in A/x.xml:2: ill-formed document: expected `</Ui>`, but `</Frame>` was found");
}

TEST(XmlReader, CDataAndReferencesGiveTheSameText) {
    // CDATA is taken literally, so the five characters of "&amp;" stay. In the escaped form
    // "&amp;amp;" is decoded once, not twice, and gives the same five.
    XmlElement cdata = parse_ok("<Script><![CDATA[if a < b then x = \"&amp;\" end]]></Script>");
    XmlElement escaped = parse_ok("<Script>if a &lt; b then x = &quot;&amp;amp;&quot; end</Script>");
    EXPECT_EQ(cdata.text, "if a < b then x = \"&amp;\" end");
    EXPECT_EQ(escaped.text, cdata.text);
    EXPECT_EQ(parse_ok("<a v=\"&#65;&#x42;&#x1F600;&apos;&gt;\">\r\n</a>").attributes,
              (Attributes{{"v", "AB\xF0\x9F\x98\x80'>"}}));
    // Line ends are kept as written, CR LF isn't reduced to a single newline.
    EXPECT_EQ(parse_ok("<a>\r\n</a>").text, "\r\n");
}

TEST(XmlReader, IgnoresWhatSurroundsTheRoot) {
    XmlElement root = parse_ok("<?xml version=\"1.0\"?>\n<!DOCTYPE Ui [<!ENTITY e \"x\">]>\n<!-- c -- c -->\n"
                               "text &bogus; <?pi x?><Ui/>\n<!-- after -->\ntrailing &nope;");
    EXPECT_EQ(root.tag, "Ui");
    EXPECT_EQ(root.line, 4u);
    EXPECT_TRUE(root.children.empty());
    EXPECT_TRUE(root.text.empty());
}

TEST(XmlReader, StructureErrors) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"<Ui>\n<Frame>\n</Ui>",
         "XML error in A/x.xml:3: ill-formed document: expected `</Frame>`, but `</Ui>` was found"},
        {"<Ui>\n<Frame>\n", "XML error in A/x.xml:2: <Frame> isn't closed"},
        {"", "XML error in A/x.xml: no root element"},
        {"<?xml version=\"1.0\"?>\n<!-- only -->\n", "XML error in A/x.xml: no root element"},
        {"<Ui/>\n<Ui/>", "XML error in A/x.xml:2: more than one root element"},
        {"<Ui></Ui>\n\n<Ui>\n</Ui>", "XML error in A/x.xml:4: more than one root element"},
        {"<Ui/>\n</Ui>", "XML error in A/x.xml:2: ill-formed document: close tag `</Ui>` does not match any open tag"},
        {"<ui:Ui></Ui>", "XML error in A/x.xml:1: ill-formed document: expected `</ui:Ui>`, but `</Ui>` was found"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
    // White space before the closing bracket of an end tag is allowed.
    EXPECT_EQ(parse_ok("<Ui></Ui \n>").tag, "Ui");
}

TEST(XmlReader, MarkupErrors) {
    struct Case { const char* text; const char* error; };
    // Unclosed markup is reported on the line where it starts. A ">" inside a quoted value doesn't
    // close the tag, so the open quote in the third case runs to the end of input.
    const Case cases[] = {
        {"<Ui>\n<!x></Ui>", "XML error in A/x.xml:2: syntax error: unknown or missed symbol in markup"},
        {"<Ui>\n<Frame", "XML error in A/x.xml:2: syntax error: tag not closed: `>` not found before end of input"},
        {"<Ui>\n<Frame a=\"></Ui>",
         "XML error in A/x.xml:2: syntax error: tag not closed: `>` not found before end of input"},
        {"<Ui>\n</Ui", "XML error in A/x.xml:2: syntax error: tag not closed: `>` not found before end of input"},
        {"<Ui>\n<!-- open", "XML error in A/x.xml:2: syntax error: comment not closed: `-->` not found before end of input"},
        {"<Ui>\n<![CDATA[ open", "XML error in A/x.xml:2: syntax error: CDATA not closed: `]]>` not found before end of input"},
        {"\n\n<?xml version",
         "XML error in A/x.xml:3: syntax error: processing instruction or xml declaration not closed: `?>` not found "
         "before end of input"},
        {"<!DOCTYPE x [ <!ENTITY a 'b'> ", "XML error in A/x.xml:1: syntax error: DOCTYPE not closed: `>` not found "
                                          "before end of input"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(XmlReader, AttributeErrorsNameTheTagLineAndBytePositions) {
    struct Case { const char* text; const char* error; };
    // Positions are byte offsets from the start of the document, counted from 0. "<Ui>" and the
    // newline fill 0 to 4, "<Frame " fills 5 to 11 and "name" fills 12 to 15, so the ">" after it
    // is at 16. Ranges exclude their end: "bogus" fills 19 to 23 and is given as 19..24. The line
    // is that of the tag, even when the attribute stands on a later one.
    const Case cases[] = {
        {"<Ui>\n<Frame name></Frame></Ui>",
         "XML error in A/x.xml:2: position 16: attribute key must be directly followed by `=` or space"},
        {"<Ui>\n<Frame name= ></Frame></Ui>",
         "XML error in A/x.xml:2: position 16: `=` must be followed by an attribute value"},
        {"<Ui>\n<Frame name=A></Frame></Ui>",
         "XML error in A/x.xml:2: position 17: attribute value must be enclosed in `\"` or `'`"},
        {"<Ui>\n<Frame a=\"1\"\n a=\"2\"/></Ui>",
         "XML error in A/x.xml:2: position 19: duplicated attribute, previous declaration at position 12"},
        {"<Ui>\n<Frame\nname=\"&bogus;\"/></Ui>", "XML error in A/x.xml:2: at 19..24: unrecognized entity `bogus`"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(XmlReader, ReferenceErrorsInText) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"<Ui>\n\nx &nbsp; y</Ui>", "XML error in A/x.xml:1: at 9..13: unrecognized entity `nbsp`"},
        {"<Ui><a/>\nx & y</Ui>", "XML error in A/x.xml:1: Error while escaping character at range 11..14: Cannot find "
                                 "';' after '&'"},
        {"<Ui>&#xZZ;</Ui>", "XML error in A/x.xml:1: invalid character reference: invalid number: invalid digit found "
                            "in string"},
        {"<Ui>&#-5;</Ui>", "XML error in A/x.xml:1: invalid character reference: unexpected number sign"},
        {"<Ui>&#;</Ui>", "XML error in A/x.xml:1: invalid character reference: invalid number: cannot parse integer "
                         "from empty string"},
        {"<Ui>&#0;</Ui>", "XML error in A/x.xml:1: invalid character reference: 0x0 character is not allowed"},
        {"<Ui>&#xD800;</Ui>", "XML error in A/x.xml:1: invalid character reference: `55296` is not a valid codepoint"},
        {"<Ui>&#99999999999;</Ui>", "XML error in A/x.xml:1: invalid character reference: invalid number: number too "
                                    "large to fit in target type"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(XmlReader, SelfClosingRootIsADocument) {
    // There is no end tag to complete the root here, so the reader must accept the start tag alone
    // as a whole document.
    XmlElement root = parse_ok("<Ui/>");
    EXPECT_EQ(root.tag, "Ui");
    EXPECT_TRUE(root.children.empty());
    EXPECT_TRUE(root.text.empty());
    EXPECT_TRUE(root.attributes.empty());
}

TEST(XmlReader, BrokenUtf8BecomesReplacementCharacters) {
    // Each broken byte becomes U+FFFD, which is EF BF BD in UTF-8. Start and end tag still match,
    // and the CDATA's cut-off two-byte sequence gives one replacement character.
    XmlElement root = parse_ok("<U\xff a\xfe=\"v\">t\xff<![CDATA[\xc3]]></U\xff>");
    EXPECT_EQ(root.tag, "U\xEF\xBF\xBD");
    EXPECT_EQ(root.attributes, (Attributes{{"a\xEF\xBF\xBD", "v"}}));
    EXPECT_EQ(root.text, "t\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(XmlReader, RefusesNestingPastTheLimitWithoutExhaustingTheStack) {
    auto nested = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += "<a>";
        for (std::size_t i = 0; i < depth; ++i) text += "</a>";
        return text;
    };
    XmlElement deepest = parse_ok(nested(kMaxXmlDepth));
    // Counting starts at 1 for the root, and following first children must reach exactly the
    // limit, so the deepest permitted document is kept whole.
    std::size_t depth = 1;
    for (const XmlElement* e = &deepest; !e->children.empty(); e = &e->children[0]) ++depth;
    EXPECT_EQ(depth, kMaxXmlDepth);
    EXPECT_EQ(parse_error(nested(kMaxXmlDepth + 1)), "XML error in A/x.xml:1: elements are nested deeper than 512 levels");
    // A million levels would overflow the stack if the reader recursed through all of them before
    // checking the depth.
    EXPECT_EQ(parse_error(nested(1'000'000)), "XML error in A/x.xml:1: elements are nested deeper than 512 levels");
}

TEST(XmlReader, ManyAttributesStillFindRepeats) {
    std::string text = "<a";
    for (int i = 0; i < 5000; ++i) text += " k" + std::to_string(i) + "=\"v\"";
    // The repeat comes after 5000 different keys and far from the first k42, so comparing
    // neighbours wouldn't find it. Only part of the message is checked, which leaves the byte
    // positions out.
    text += " k42=\"again\"/>";
    std::string error = parse_error(text);
    EXPECT_NE(error.find("duplicated attribute"), std::string::npos) << error;
}

}  // namespace
}  // namespace skv
