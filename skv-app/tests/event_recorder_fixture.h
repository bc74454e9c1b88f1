#pragma once
// A headless App whose workspace is one small addon that records every
// event it sees, for tests of what the world panels' actions fire.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv::test {

// Every event the addon sees, with its arguments, as "NAME:a,b;".
inline constexpr const char* kEventRecorderLua = R"(
Seen = ""
local f = CreateFrame("Frame")
f:RegisterAllEvents()
f:SetScript("OnEvent", function(_, event, ...)
  local parts = {}
  for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  Seen = Seen .. event .. ":" .. table.concat(parts, ",") .. ";"
end)
)";

class EventRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(dir_ / "ws" / "Rec" / "Rec.toc", "## Interface: 110200\nCore.lua\n");
        write_file(dir_ / "ws" / "Rec" / "Core.lua", kEventRecorderLua);
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Rec").string());
        seen();
    }

    // The events seen since the last call.
    std::string seen() { return answer("(function() local s = Seen; Seen = ''; return s end)()"); }

    // What the Lua world answers for the expression now, as text.
    std::string answer(const std::string& expression) {
        auto answers = lua::run_lua_text(app_->world->vm(), "return tostring(" + expression + ")", "=test", 1);
        return answers && !answers->empty() && answers->front().is_string() ? answers->front().as_string() : "";
    }

    TempDir dir_;
    std::unique_ptr<App> app_;
};

}  // namespace skv::test
