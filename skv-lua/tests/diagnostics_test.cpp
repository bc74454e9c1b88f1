/*
 * Calls the __host_ functions from Lua and checks what they leave in DiagnosticQueues: log
 * records, printed lines, conflicts and addon messages. A call formats its arguments into a
 * record, and the test takes the queue from the C++ side. Taking empties a queue, so each check
 * sees only what was added since the last take. Bad arguments raise a Lua error and must leave the
 * queues untouched. A few functions answer Lua directly instead of queueing.
 */
#include "skv/lua/world/diagnostics.h"

#include <gtest/gtest.h>

#include "lua_test_support.h"
#include <lua5.1/lua.hpp>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// Each test gets a new VM whose functions write into this fixture's queues_, so records never
// cross from one test to another.
class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        vm_ = LuaVm::create();
        register_diagnostic_functions(vm_->state(), queues_, std::chrono::steady_clock::now());
    }
    // Gives "ok" when the code ran, and otherwise the error text that some tests search.
    std::string run(const std::string& code) { return test::run_lua(*vm_, code); }
    std::unique_ptr<LuaVm> vm_;
    DiagnosticQueues queues_;
};

TEST_F(Diagnostics, QueuesLogRecordsWithTheirMessages) {
    struct Case { const char* call; const char* message; DevLogCategory::Kind kind; };
    // The first two calls differ only in the case of the event name, which is compared exactly:
    // the upper-case one blames combat, the other says the function is protected. Both keep the
    // name as it was passed.
    const Case cases[] = {
        {"__host_protected_call_warn('ADDON_ACTION_BLOCKED', 'TargetUnit', 'A.lua:12')",
         "[ADDON_ACTION_BLOCKED] A.lua:12 tried to call protected function 'TargetUnit()' during InCombatLockdown()!",
         DevLogCategory::Kind::LuaError},
        {"__host_protected_call_warn('addon_action_blocked', 'TargetUnit', 'A.lua:12')",
         "[addon_action_blocked] A.lua:12 tried to call protected function 'TargetUnit()' (protected; only secure "
         "Blizzard code may call it)!",
         DevLogCategory::Kind::LuaError},
        {"__host_taint_blocked_warn('MyFrame', 'Show', 'A.lua:3')",
         "[ADDON_ACTION_BLOCKED] A.lua:3 tried to call protected method 'MyFrame:Show()' during InCombatLockdown()!",
         DevLogCategory::Kind::LuaError},
        {"__host_unimplemented_api_warn('C_Foo.Bar', 'A.lua:1', '1, 2', 'nil')",
         "A.lua:1 called auto-stubbed C_Foo.Bar(1, 2) -> returned nil", DevLogCategory::Kind::UnimplementedApiWarning},
        {"__host_ui_warn('Foo.xml:7', 'x')", "Foo.xml:7: x", DevLogCategory::Kind::UiDefinitionWarning},
        {"__host_c_skv_log(42)", "42", DevLogCategory::Kind::CSkvLog},
        {"__host_secure_action_log('click')", "[SecureAction] click", DevLogCategory::Kind::Event},
        {"__host_lua_error('boom')", "boom", DevLogCategory::Kind::LuaError},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(c.call), "ok") << c.call;
        auto records = queues_.log_records.take();
        ASSERT_EQ(records.size(), 1u) << c.call;
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].category.kind(), c.kind);
        // The time is text of a fixed width, so its length can be checked though its value changes
        // with each run.
        EXPECT_EQ(records[0].time.size(), 13u);
    }
    // Queues the record again because the loop took the first one. The category carries the
    // function, the caller and the returned text; the arguments appear in the message only.
    EXPECT_EQ(run("__host_unimplemented_api_warn('C_Foo.Bar', 'A.lua:1', '1, 2', 'nil')"), "ok");
    auto stub = queues_.log_records.take().at(0);
    EXPECT_EQ(std::get<DevLogCategory::UnimplementedApiWarning>(stub.category.value),
              (DevLogCategory::UnimplementedApiWarning{"C_Foo.Bar", "A.lua:1", "nil"}));
}

TEST_F(Diagnostics, RefusesBadArgumentsWithoutQueueing) {
    // A table can't be turned into text by the argument check, unlike the number 42 accepted
    // above.
    EXPECT_NE(run("__host_c_skv_log({})").find("bad argument #1"), std::string::npos);
    EXPECT_NE(run("__host_wow_print()").find("bad argument #1"), std::string::npos);
    // The version must fit 32 unsigned bits: -1 is below the range and 4294967296, which is 2^32,
    // is the first value above it.
    EXPECT_NE(run("__host_record_conflict('UPGRADE', 'Lib', -1, 'A', '', 'x')").find("out of range"), std::string::npos);
    EXPECT_NE(run("__host_record_conflict('UPGRADE', 'Lib', 4294967296, 'A', '', 'x')").find("out of range"),
              std::string::npos);
    // Arguments are checked before anything is pushed, so a refused call leaves no partial record.
    EXPECT_EQ(queues_.log_records.size(), 0u);
    EXPECT_EQ(queues_.printed_lines.size(), 0u);
    EXPECT_EQ(queues_.conflicts.size(), 0u);
}

TEST_F(Diagnostics, RecordsBrokenUtf8WithReplacementCharacters) {
    // What an addon prints or raises may hold any bytes; records are text.
    const std::string bad = "\xEF\xBF\xBD";
    struct Case { const char* call; std::string message; };
    // Each stray byte gets a replacement of its own, so \200\201 gives two, but a cut-off
    // character gives one for all its bytes: \226\130 begins a three-byte character and becomes a
    // single replacement.
    const Case cases[] = {
        {"__host_wow_print('\\255 bad')", bad + " bad"},
        {"__host_c_skv_log('a\\200\\201')", "a" + bad + bad},
        {"__host_lua_error('x\\226\\130')", "x" + bad},
        {"__host_secure_action_log('\\255')", "[SecureAction] " + bad},
        {"__host_ui_warn('F\\255.xml:1', 'm')", "F" + bad + ".xml:1: m"},
        {"__host_unimplemented_api_warn('C_X.Y', 'A.lua:1', '\"\\255\"', 'nil')",
         "A.lua:1 called auto-stubbed C_X.Y(\"" + bad + "\") -> returned nil"},
        {"__host_taint_blocked_warn('F\\255', 'Show', 'A.lua:3')",
         "[ADDON_ACTION_BLOCKED] A.lua:3 tried to call protected method 'F" + bad + ":Show()' during InCombatLockdown()!"},
        {"__host_protected_call_warn('ADDON_ACTION_BLOCKED', 'T\\255', 'A.lua:12')",
         "[ADDON_ACTION_BLOCKED] A.lua:12 tried to call protected function 'T" + bad + "()' during InCombatLockdown()!"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(c.call), "ok") << c.call;
        auto records = queues_.log_records.take();
        ASSERT_EQ(records.size(), 1u) << c.call;
        EXPECT_EQ(records[0].message, c.message) << c.call;
    }
    // The loop took only log records, so the line from its first case is still waiting here; the
    // other calls printed nothing.
    EXPECT_EQ(queues_.printed_lines.take(), std::vector<std::string>{bad + " bad"});

    ASSERT_EQ(run("__host_addon_message('Received', 'P\\255', '\\0\\255', 'WHISPER', 'Ana', 'Me', 'w\\255')"), "ok");
    auto messages = queues_.addon_messages.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].prefix, "P" + bad);
    // A NUL byte is valid text and is kept, so the text is handled by length. The expected string
    // needs an explicit length too, since a plain literal would end at the NUL.
    EXPECT_EQ(messages[0].text, std::string("\0", 1) + bad);
    EXPECT_EQ(messages[0].reason, "w" + bad);
    ASSERT_EQ(run("__host_record_conflict('UPGRADE', 'Lib\\255', nil, 'A\\255', '', 'd')"), "ok");
    EXPECT_EQ(queues_.conflicts.take().at(0).active_winner_addon, "A" + bad);

    // Texts that go back to Lua keep the addon's bytes.
    EXPECT_EQ(run("assert(__host_short_file_labels('\\255 x') == '\\255 x')"), "ok");
}

TEST_F(Diagnostics, PrintsBeforeMirroring) {
    ASSERT_EQ(run("__host_wow_print('hello')"), "ok");
    EXPECT_EQ(queues_.printed_lines.take(), std::vector<std::string>{"hello"});
    // One print fills two queues: the line itself and a log record marked ChatMirrored.
    auto records = queues_.log_records.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category.kind(), DevLogCategory::Kind::ChatMirrored);
}

TEST_F(Diagnostics, RecordsConflictsAndAddonMessages) {
    // The first call has a version with a fraction, which is cut to 4, and an empty addon name,
    // which gives an empty list and not a list holding an empty name. The second has nil for the
    // version and keeps its last argument as the place of the GlobalPollution finding.
    ASSERT_EQ(run("__host_record_conflict('UPGRADE', 'LibX', 4.5, 'A', '', 'Safe upgrade') "
                  "__host_record_conflict('Upgrade', '_G[\"Foo\"]', nil, 'A', 'B', 'A.lua:3')"),
              "ok");
    auto conflicts = queues_.conflicts.take();
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0].minor_version, 4u);
    EXPECT_TRUE(conflicts[0].shadowed_addons.empty());
    EXPECT_EQ(conflicts[0].finding.kind(), ConflictFinding::Kind::CleanUpgrade);
    EXPECT_EQ(conflicts[1].minor_version, std::nullopt);
    EXPECT_EQ(conflicts[1].shadowed_addons, std::vector<std::string>{"B"});
    EXPECT_EQ(conflicts[1].finding, (ConflictFinding{ConflictFinding::GlobalPollution{"A.lua:3"}}));

    // The direction is matched by exact spelling: 'sent' in lower case isn't recognized and counts
    // as Dropped. A nil reason stays absent.
    ASSERT_EQ(run("__host_addon_message('sent', 'P', 'hi', 'RAID', 'Me-Realm', '', nil) "
                  "__host_addon_message('Received', 'P', 'hi', 'WHISPER', 'Ana', 'Me', 'why')"),
              "ok");
    auto messages = queues_.addon_messages.take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].direction, AddonMessageDirection::Dropped);
    EXPECT_EQ(messages[0].reason, std::nullopt);
    EXPECT_EQ(messages[1].direction, AddonMessageDirection::Received);
    EXPECT_EQ(messages[1].reason, "why");
}

TEST_F(Diagnostics, ListsGlobalStoreSitesAndKeepsTime) {
    // Sites come back as a set with "line:name" keys; next() after '3:x' giving nil proves it is
    // the only one. A store inside a nested function isn't listed, print gives nil because a C
    // function has no bytecode, and a number raises an error.
    EXPECT_EQ(run("local f = loadstring('local a\\n\\nx = 1') local s = __host_setglobal_sites(f) "
                  "assert(s['3:x'] == true and next(s, '3:x') == nil) "
                  "local g = loadstring('local function h() y = 1 end') assert(next(__host_setglobal_sites(g)) == nil) "
                  "assert(__host_setglobal_sites(print) == nil) "
                  "assert(not pcall(__host_setglobal_sites, 5))"),
              "ok");
    // Readings start from the time point given at registration, so they are never negative and
    // never run backwards.
    EXPECT_EQ(run("local a = __host_precise_ms() local b = __host_precise_ms() assert(b >= a and a >= 0)"), "ok");
}

}  // namespace
}  // namespace skv::lua
