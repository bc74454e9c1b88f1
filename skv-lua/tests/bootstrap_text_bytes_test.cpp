/*
 * Runs Lua snippets full of bytes that are not valid UTF-8 and compares what Lua reads back with
 * what leaves the world as console lines, log records and synced frame records. Inside Lua the
 * bytes stay as written; outside, the replacement character stands for the broken ones. The
 * snippets report through `check`, which the tests expect to answer "ok". C++ then drains or syncs
 * the same world, so the Lua part has to run first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bootstrap_case_support.h"
#include "skv/core/unicode_text.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/frames/frame_bridge.h"

namespace skv::lua {
namespace {

// Addons hand the game any bytes where text goes (serialised or compressed
// strings printed while debugging): nothing may refuse them, what leaves
// the world is UTF-8 with U+FFFD in place of each broken sequence, and
// what the addon reads back are its own bytes.
class TextBytes : public testing::BootstrapCases {};

TEST_F(TextBytes, EveryTextEntryPointTakesBrokenUtf8) {
    // The literals are raw, so Lua decodes the escapes: "\255" is 0xFF, which occurs nowhere in
    // UTF-8, and "\200" is 0xC8, a lead byte with no continuation byte after it here. The first
    // three calls must stay first, since their printed lines are checked by position below.
    const char* calls[] = {
        R"lua(print("\255 bad"))lua",
        R"lua(print(1, "\200", nil))lua",
        R"lua(DEFAULT_CHAT_FRAME:AddMessage("\255\200x"))lua",
        R"lua(ChatFrame1:AddMessage("\255", 1, 0, 0))lua",
        R"lua(CreateFrame("MessageFrame"):AddMessage("\255y"))lua",
        R"lua(CreateFrame("ScrollingMessageFrame"):AddMessage("\255z"))lua",
        R"lua(UIParent:CreateFontString():SetText("\255x"))lua",
        R"lua(UIParent:CreateFontString():SetFormattedText("%s|%d", "\255", 3))lua",
        R"lua(CreateFrame("EditBox"):SetText("\255e"))lua",
        R"lua(CreateFrame("EditBox"):Insert("\255i"))lua",
        R"lua(CreateFrame("Button"):SetText("\255b"))lua",
        R"lua(GameTooltip:SetOwner(UIParent) GameTooltip:SetText("\255t") GameTooltip:AddLine("\255l")
              GameTooltip:AddDoubleLine("\255L", "\255R") GameTooltip:Show())lua",
        R"lua(SendChatMessage("\255 say", "SAY"))lua",
        R"lua(C_ChatInfo.RegisterAddonMessagePrefix("P") C_ChatInfo.SendAddonMessage("P", "\255\0\1", "PARTY"))lua",
        R"lua(C_SKV.Log("\255 log"))lua",
        R"lua(C_SKV.Log({ ["\255k"] = "\255v" }))lua",
        R"lua(C_SKV.Dump("\255 dump"))lua",
        R"lua(C_SKV.ReceiveAddonMessage("P", "\255 in", "WHISPER", "Other"))lua",
        R"lua(geterrorhandler()("\255 raised"))lua",
        R"lua(SetCVar("skvBytes\255", "v\255") assert(GetCVar("skvBytes\255") == "v\255"))lua",
        R"lua(C_AddOns.LoadAddOn("\255"))lua",
        R"lua(GetClassColor("\255"))lua",
    };
    for (const char* call : calls) {
        EXPECT_EQ(check(call), "ok") << call;
    }
    std::vector<std::string> printed = world.take_printed_lines();
    for (const std::string& line : printed) EXPECT_TRUE(unicode::is_valid_utf8(line)) << line;
    for (const VmLogRecord& record : world.take_pending_log_records()) {
        EXPECT_TRUE(unicode::is_valid_utf8(record.message)) << record.message;
    }
    // Fatal, because the checks below index the vector. It asks for at least three lines, as later
    // calls may print too.
    ASSERT_GE(printed.size(), 3u);
    EXPECT_EQ(printed[0], "\xEF\xBF\xBD bad");
    EXPECT_EQ(printed[1], "1 \xEF\xBF\xBD nil");
    // Two broken bytes in a row give two replacement characters, not one for the run.
    EXPECT_EQ(printed[2], "\xEF\xBF\xBD\xEF\xBF\xBDx");
}

TEST_F(TextBytes, AddonsReadTheirOwnBytesBack) {
    EXPECT_EQ(check(R"lua(
      local fs = UIParent:CreateFontString()
      fs:SetText("\255x")
      eq(fs:GetText(), "\255x")
      local smf = CreateFrame("ScrollingMessageFrame")
      smf:AddMessage("\255y", 1, 0, 0)
      eq(smf:GetMessageInfo(1), "\255y")
      DEFAULT_CHAT_FRAME:AddMessage("\255\200x")
      eq((DEFAULT_CHAT_FRAME:GetMessageInfo(DEFAULT_CHAT_FRAME:GetNumMessages())), "\255\200x")
      local box = CreateFrame("EditBox")
      box:SetText("\255e")
      eq(box:GetText(), "\255e")
    )lua"),
              "ok");
}

TEST_F(TextBytes, DrawnTextShowsTheReplacementCharacter) {
    // FS and BOX are globals so that C++ can look them up after the snippet ends. The width must
    // be above zero, or two unmeasured strings would pass as equal.
    ASSERT_EQ(check(R"lua(
      FS = UIParent:CreateFontString(nil, "OVERLAY", "GameFontNormal")
      FS:SetPoint("CENTER") FS:SetText("\255x")
      BOX = CreateFrame("EditBox", nil, UIParent) BOX:SetSize(100, 20) BOX:SetPoint("CENTER") BOX:SetText("a\200")
      -- Measured as drawn: the broken byte takes the replacement's room.
      local shown = UIParent:CreateFontString(nil, "OVERLAY", "GameFontNormal")
      shown:SetText("\239\191\189x")
      assert(FS:GetStringWidth() > 0)
      eq(FS:GetStringWidth(), shown:GetStringWidth())
    )lua"),
              "ok");
    FrameLayoutDag store;
    sync_frames_from_lua(world, store);
    // Copies `_dagId` before popping, as Lua's pointer is good only while the value is on the
    // stack. Popping two removes the global and its field, which leaves the stack as it was; a
    // field that is no string gives "".
    auto id_of = [&](const char* global) {
        lua_State* L = world.state();
        lua_getglobal(L, global);
        lua_getfield(L, -1, "_dagId");
        std::string id = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        return id;
    };
    const FrameRecord* text = store.find(id_of("FS"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "\xEF\xBF\xBDx");
    const FrameRecord* box = store.find(id_of("BOX"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->widget);
    EXPECT_EQ(std::get<EditBoxState>(*box->widget).text, "a\xEF\xBF\xBD");
}

TEST_F(TextBytes, AnErrorsCapturedValuesAreText) {
    // `bad` and `list` are still in scope when the error is raised, so they are among the locals
    // captured with it.
    ASSERT_EQ(check(R"lua(
      local f = CreateFrame("Frame")
      f:RegisterEvent("BAG_UPDATE")
      f:SetScript("OnEvent", function(self, event)
        local bad, list = "\255b", { ["k\255"] = "v\200" }
        error("boom \255")
      end)
      C_SKV.FireEvent("BAG_UPDATE")
    )lua"),
              "ok");
    std::vector<VmLogRecord> errors;
    for (VmLogRecord& record : world.take_pending_log_records()) {
        // Other kinds of record may be pending, so the count below is taken over Lua errors alone.
        if (std::holds_alternative<DevLogCategory::LuaError>(record.category.value)) errors.push_back(std::move(record));
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("boom \xEF\xBF\xBD"), std::string::npos) << errors[0].message;
    ASSERT_TRUE(errors[0].frames);
    std::vector<std::string> values;
    for (const CapturedFrame& frame : *errors[0].frames) {
        for (const CapturedVariable& local : frame.locals) values.push_back(local.value);
    }
    // The literal is split because "b" is a hex digit: "\xBDb" would be read as a single escape.
    // Captured strings are shown in quotes.
    EXPECT_NE(std::find(values.begin(), values.end(), "\"\xEF\xBF\xBD" "b\""), values.end());
    // A captured table is written out with its key bare and its value quoted, and broken bytes are
    // replaced in both.
    EXPECT_NE(std::find(values.begin(), values.end(), "{ k\xEF\xBF\xBD = \"v\xEF\xBF\xBD\" }"), values.end());
}

}  // namespace
}  // namespace skv::lua
