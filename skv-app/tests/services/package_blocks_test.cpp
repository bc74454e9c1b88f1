#include "skv/app/package/package_blocks.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

std::string blocks(std::string_view text, PackageFileKind kind, bool keep_alpha = false, bool nolib = false) {
    std::vector<std::string> warnings;
    return apply_build_blocks(text, kind, keep_alpha, nolib, "f", warnings);
}

TEST(PackageBlocksTest, LuaDebugBlocksBecomeLongCommentsOnce) {
    std::string once = blocks("--@debug@\nprint(1)\n--@end-debug@\n", PackageFileKind::Lua);
    EXPECT_EQ(once, "--[==[@debug@\nprint(1)\n--@end-debug@]==]\n");
    EXPECT_EQ(blocks(once, PackageFileKind::Lua), once);
}

TEST(PackageBlocksTest, LuaNonBlocksOpenWhateverTheirLevel) {
    EXPECT_EQ(blocks("--[==[@non-debug@\nx\n--@end-non-debug@]==]", PackageFileKind::Lua),
              "--@non-debug@\nx\n--@end-non-debug@");
    EXPECT_EQ(blocks("--[[@non-debug@\nx\n--@end-non-debug@]]", PackageFileKind::Lua),
              "--@non-debug@\nx\n--@end-non-debug@");
}

TEST(PackageBlocksTest, AlphaBlocksFollowKeepAlpha) {
    std::string text = "--@alpha@\na\n--@end-alpha@\n--[===[@non-alpha@\nb\n--@end-non-alpha@]===]";
    EXPECT_EQ(blocks(text, PackageFileKind::Lua, true), text);
    EXPECT_EQ(blocks(text, PackageFileKind::Lua, false),
              "--[=[@alpha@\na\n--@end-alpha@]=]\n--@non-alpha@\nb\n--@end-non-alpha@");
}

TEST(PackageBlocksTest, DoNotPackageRemovesLines) {
    std::vector<std::string> warnings;
    EXPECT_EQ(apply_build_blocks("a\nx = 1 --@do-not-package@ --@end-do-not-package@\nb", PackageFileKind::Lua, false,
                                 false, "f.lua", warnings),
              "a\nb");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(apply_build_blocks("a\n--@do-not-package@\nb\nc", PackageFileKind::Lua, false, false, "f.lua", warnings),
              "a");
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "f.lua: a `--@do-not-package@` block has no `--@end-do-not-package@`; everything after "
                            "it was left out"});
}

TEST(PackageBlocksTest, TocBlocks) {
    EXPECT_EQ(blocks("#@debug@\nDebug.lua\n#@end-debug@\n", PackageFileKind::Toc), "#@debug@\n#Debug.lua\n#@end-debug@\n");
    EXPECT_EQ(blocks("#@non-debug@\n# Foo.lua\n#Foo.lua\n#@end-non-debug@", PackageFileKind::Toc),
              "#@non-debug@\nFoo.lua\nFoo.lua\n#@end-non-debug@");
    EXPECT_EQ(blocks("#@debug@ x\nDebug.lua\n", PackageFileKind::Toc), "#@debug@ x\nDebug.lua\n");
}

TEST(PackageBlocksTest, NoLibStripOnlyInTheNolibText) {
    std::string toc = "#@no-lib-strip@\nLibs\\LibStub.lua\n#@end-no-lib-strip@";
    EXPECT_EQ(blocks(toc, PackageFileKind::Toc), toc);
    EXPECT_EQ(blocks(toc, PackageFileKind::Toc, false, true), "#@no-lib-strip@\n#Libs\\LibStub.lua\n#@end-no-lib-strip@");
    std::string xml = "<!--@no-lib-strip@-->\n<Include file=\"Libs.xml\"/>\n<!--@end-no-lib-strip@-->";
    EXPECT_EQ(blocks(xml, PackageFileKind::Xml), xml);
    EXPECT_EQ(blocks(xml, PackageFileKind::Xml, false, true),
              "<!--@no-lib-strip@\n<Include file=\"Libs.xml\"/>\n@end-no-lib-strip@-->");
    std::string lua = "--@no-lib-strip@\nx\n--@end-no-lib-strip@";
    EXPECT_EQ(blocks(lua, PackageFileKind::Lua, false, true), lua);
}

TEST(PackageBlocksTest, XmlNonBlocksGetClosedComments) {
    EXPECT_EQ(blocks("<!--@non-debug@\n<x/>\n@end-non-debug@-->", PackageFileKind::Xml),
              "<!--@non-debug@-->\n<x/>\n<!--@end-non-debug@-->");
}

TEST(PackageBlocksTest, TextFilesAreLeftAlone) {
    EXPECT_EQ(blocks("--@debug@\n", PackageFileKind::Text), "--@debug@\n");
}

TEST(PackageBlocksTest, WindowsLineEndings) {
    EXPECT_EQ(to_crlf("a\nb"), "a\r\nb\r\n");
    EXPECT_EQ(to_crlf("a\r\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(to_crlf("a\n\n"), "a\r\n\r\n");
    EXPECT_EQ(to_crlf(""), "");
}

}  // namespace
}  // namespace skv
