/*
 * Checks the conversions between UTF-8 text, wide strings and filesystem paths in both directions.
 * Valid text must come back unchanged, while broken text turns into U+FFFD instead of failing. The
 * last tests carry the same guarantee through `std::filesystem::path` and look at which separator
 * the resulting text has.
 */
#include "skv/core/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(Utf8Path, TextAndWideUnitsRoundTrip) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // Wide text is held as UTF-16 units even where `wchar_t` has 32 bits: the last case is one
    // character but two units, D83D and DE00.
    const Case cases[] = {
        {"", L""},
        {"Interface/AddOns", L"Interface/AddOns"},
        {"\xC3\x9C" "ber", {0x00DC, L'b', L'e', L'r'}},
        {"\xE6\x97\xA5\xE6\x9C\xAC", {0x65E5, 0x672C}},
        {"\xF0\x9F\x98\x80", {wchar_t(0xD83D), wchar_t(0xDE00)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skv::wide_of_utf8(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(skv::utf8_of_wide(c.wide), c.utf8) << c.utf8;
    }
}

TEST(Utf8Path, BrokenTextBecomesReplacementCharacters) {
    const std::wstring bad(1, wchar_t(0xFFFD));
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // The number of replacements depends on the lead byte. E0 and ED can begin a sequence, so
    // their continuation bytes fall under the same U+FFFD; `unicode::utf8_lossy` writes three for
    // `ED A0 80` by default. C0 and F5 can begin nothing, so the bytes after them are replaced one
    // by one.
    const Case cases[] = {
        {"caf\xE9", L"caf" + bad},                       // a Latin-1 byte
        {"\xC0\xAF", bad + bad},                         // an overlong lead is never valid
        {"\xE0\x80\xAF", bad},                           // overlong three-byte form
        {"\xED\xA0\x80", bad},                           // an encoded surrogate
        {"\xF0\x9F\x98", bad},                           // cut short at the end
        {"\xE6\x97" "A", bad + L"A"},                    // cut short before ASCII
        {"\xF5\x80\x80\x80", bad + bad + bad + bad},     // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(skv::wide_of_utf8(c.utf8), c.wide) << c.utf8;
    // A high surrogate without its partner is replaced alone, and the unit after it is kept.
    EXPECT_EQ(skv::utf8_of_wide(std::wstring{wchar_t(0xD800), L'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(skv::utf8_of_wide(std::wstring{wchar_t(0xDC00)}), "\xEF\xBF\xBD");
}

TEST(Utf8Path, PathsCarryUtf8BothWays) {
    const std::string name = "WTF/Account/J\xC3\xBCrgen/SavedVariables/\xE6\x97\xA5.lua";
    const std::filesystem::path path = skv::path_from_utf8(name);
    // This form keeps the separators as they were typed, so `/` comes back on Windows as well.
    EXPECT_EQ(skv::utf8_of_path(path), name);
    EXPECT_EQ(skv::generic_utf8_of_path(path), name);
    EXPECT_EQ(skv::utf8_of_path(path.filename()), "\xE6\x97\xA5.lua");
}

// A folder typed with `/` and a file name joined to it reads with one
// separator, the system's own: `\` on Windows, `/` elsewhere.
TEST(Utf8Path, PreferredTextHasTheSystemsOneSeparator) {
    // The separator is a `wchar_t` on Windows; both possible values are ASCII, so the cast loses
    // nothing.
    const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
    struct Case {
        std::filesystem::path path;
        std::string text;
    };
    const std::vector<Case> cases = {
        {skv::path_from_utf8("out/acepkg") / "Ace3-9.9.zip", "out" + sep + "acepkg" + sep + "Ace3-9.9.zip"},
        {skv::path_from_utf8("out") / "check_hello.zip", "out" + sep + "check_hello.zip"},
        {skv::path_from_utf8("J\xC3\xBCrgen/\xE6\x97\xA5") / "a.check-retail.json",
         "J\xC3\xBCrgen" + sep + "\xE6\x97\xA5" + sep + "a.check-retail.json"},
        {skv::path_from_utf8("plain.zip"), "plain.zip"},
    };
    // On failure the message shows the path with its separators unconverted, next to the expected
    // text.
    for (const Case& c : cases) EXPECT_EQ(skv::preferred_utf8_of_path(c.path), c.text) << skv::utf8_of_path(c.path);
}

}  // namespace
