/*
 * Runs Lua snippets in a LuaVm and checks that string and table functions give the listed answers,
 * that runaway scripts end at a deadline, a cancel or a memory cap, and that the vm still works
 * afterwards. Ordinary answers go through `results_of`, which turns an expression's values into
 * one comparable string; the stop tests use `run`, which keeps only the error text or "ok". Both
 * compile the text first and then make the call with a ScriptDeadline in scope, on the test's own
 * thread. Each test creates one vm and reuses it for all its scripts, so globals, the stop signal
 * and leftover memory carry from one script to the next. That is why a cancel is cleared after use
 * and memory is compared with a reading taken before the first script.
 */
#include "vm/bounded_strings.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <time.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Runs Lua text in protected mode under a deadline and returns the error
// text, or "ok".
std::string run(LuaVm& vm, const std::string& code, milliseconds budget = milliseconds(5000)) {
    lua_State* L = vm.state();
    // The leading '=' makes Lua use the rest of the chunk name as it stands, so errors begin with
    // "test:1:". The expected texts below depend on this name, and on each script being a single
    // line.
    auto loaded = load_text_chunk(L, code, "=test");
    if (!loaded) return loaded.error().text();
    // Constructed after the chunk is compiled and kept in scope until the function returns, so it
    // covers the whole call below.
    ScriptDeadline deadline(vm, budget);
    // Zero arguments and zero results: whatever a script returns is dropped. A script ending in
    // "return ok" therefore yields "ok" here if it finishes, and a failed assert inside a script
    // shows up as error text.
    auto called = protected_call(L, 0, 0);
    return called ? "ok" : called.error().text();
}

// Every value `return <expression>` gives under pcall, strings as %q writes
// them: the answers below are what the stock Lua 5.1.5 interpreter prints
// for the same text.
std::string results_of(LuaVm& vm, const std::string& expression) {
    lua_State* L = vm.state();
    // The expression arrives as the chunk's argument and is compiled with "return " in front.
    // `show` counts with select('#'), so nil values, even trailing ones, are kept: a failed find
    // gives "true,nil". The first value is pcall's own flag, so an error reads "false," and then
    // its quoted message. `gm` is a global because the loaded expression is a separate chunk and
    // could not see a local. The assert around loadstring runs outside pcall, so an expression
    // that does not compile fails the runner itself.
    const std::string runner = R"lua(
        local code = ...
        local function show(...)
          local t = {}
          for i = 1, select('#', ...) do
            local v = select(i, ...)
            t[i] = type(v) == "string" and string.format("%q", v) or tostring(v)
          end
          return table.concat(t, ",")
        end
        function gm(s, p)
          local r = {}
          for a, b in string.gmatch(s, p) do r[#r + 1] = tostring(a) .. '|' .. tostring(b) end
          return table.concat(r, ' ')
        end
        return show(pcall(assert(loadstring("return " .. code, "=test"))))
    )lua";
    if (!load_text_chunk(L, runner, "=runner")) return "runner does not compile";
    // Pushed above the compiled runner, as a Lua call expects its function first and its arguments
    // after it. This becomes the `...` that the runner reads into `code`.
    lua_pushlstring(L, expression.data(), expression.size());
    ScriptDeadline deadline(vm, milliseconds(5000));
    auto called = protected_call(L, 1, 1);
    if (!called) return called.error().text();
    std::size_t length = 0;
    // The result is always a string, because `show` ends in table.concat. The pointer belongs to
    // the Lua value, so the text must be copied before the pop below lets the collector take it.
    const char* text = lua_tolstring(L, -1, &length);
    std::string shown(text, length);
    lua_pop(L, 1);
    return shown;
}

// Covers positions, captures, character classes, replacements, coercions and error texts. Both
// columns are raw C++ literals, so `\0` in an expression is two characters that Lua turns into a
// zero byte, and `\000` in an answer is the four characters %q writes for that byte.
TEST(BoundedStrings, MatchAsLua51Does) {
    // Some answers are easy to mistake for errors. An empty match ends one before it starts:
    // find("", 10) on "hello" gives 6,5. gsub("abc", "b*", "-") matches empty before a, then b,
    // then empty before c and at the end, giving "-a--c-" and 4. match stops reading its pattern
    // at a zero byte, so "a\0c" matches "a", while find with no special characters compares all
    // bytes and "a\0z" gives nil. gmatch takes '^' as a plain character. 32 captures are accepted
    // and 33 refused.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"lua(("hello world"):find("o w"))lua", R"lua(true,5,7)lua"},
        {R"lua(("hello world"):find("o", 6))lua", R"lua(true,8,8)lua"},
        {R"lua(("hello world"):find("l", -3))lua", R"lua(true,10,10)lua"},
        {R"lua(("hello world"):find("l", -100))lua", R"lua(true,3,3)lua"},
        {R"lua(("hello"):find("", 10))lua", R"lua(true,6,5)lua"},
        {R"lua(("hello"):find("", 6))lua", R"lua(true,6,5)lua"},
        {R"lua(("hello"):find("xyz", 100))lua", R"lua(true,nil)lua"},
        {R"lua(("a.b"):find(".", 1, true))lua", R"lua(true,2,2)lua"},
        {R"lua(("a+b"):find("+", 1, true))lua", R"lua(true,2,2)lua"},
        {R"lua(("a+b"):find("a+b"))lua", R"lua(true,nil)lua"},
        {R"lua(("abc"):find("b", nil))lua", R"lua(true,2,2)lua"},
        {R"lua(("hello"):find("l+"))lua", R"lua(true,3,4)lua"},
        {R"lua(("hello"):find("(l)(l)"))lua", R"lua(true,3,4,"l","l")lua"},
        {R"lua(("hello"):find("()ll()"))lua", R"lua(true,3,4,3,5)lua"},
        {R"lua(("hello"):match("(h)(e)(l)"))lua", R"lua(true,"h","e","l")lua"},
        {R"lua(("hello"):match("^(h)"))lua", R"lua(true,"h")lua"},
        {R"lua(("hello"):match("^(e)"))lua", R"lua(true,nil)lua"},
        {R"lua(("hello"):match("o$"))lua", R"lua(true,"o")lua"},
        {R"lua(("hel$lo"):match("l$l"))lua", R"lua(true,"l$l")lua"},
        {R"lua(("key = value"):match("^(%w+)%s*=%s*(%w+)$"))lua", R"lua(true,"key","value")lua"},
        {R"lua(("  trim  "):match("^%s*(.-)%s*$"))lua", R"lua(true,"trim")lua"},
        {R"lua(("abc123def"):match("%a+"))lua", R"lua(true,"abc")lua"},
        {R"lua(("abc123def"):match("%d+"))lua", R"lua(true,"123")lua"},
        {R"lua(("abc123def"):match("%D+", 4))lua", R"lua(true,"def")lua"},
        {R"lua(("ABCdef"):match("%u+"))lua", R"lua(true,"ABC")lua"},
        {R"lua(("ABCdef"):match("%l+"))lua", R"lua(true,"def")lua"},
        {R"lua(("a,b;c"):match("%p"))lua", R"lua(true,",")lua"},
        {R"lua(("\0x"):match("%z"))lua", R"lua(true,"\000")lua"},
        {R"lua(("a\0b"):match("[%z]b"))lua", R"lua(true,"\000b")lua"},
        {R"lua((("x\1z"):match("%c")):byte())lua", R"lua(true,1)lua"},
        {R"lua(("ff00zz"):match("%x+"))lua", R"lua(true,"ff00")lua"},
        {R"lua(("f_o_o"):match("[%w_]+"))lua", R"lua(true,"f_o_o")lua"},
        {R"lua(("hello"):match("[^aeiou]+"))lua", R"lua(true,"h")lua"},
        {R"lua(("a-z"):match("[a%-z]+"))lua", R"lua(true,"a-z")lua"},
        {R"lua(("]x"):match("[]]"))lua", R"lua(true,"]")lua"},
        {R"lua(("x]"):match("[^]]"))lua", R"lua(true,"x")lua"},
        {R"lua(("0123456789"):match("[2-5]+"))lua", R"lua(true,"2345")lua"},
        {R"lua(("THE (quick) fox"):find("%((%a+)%)"))lua", R"lua(true,5,11,"quick")lua"},
        {R"lua(("f(a(b)c)d"):match("%b()"))lua", R"lua(true,"(a(b)c)")lua"},
        {R"lua(("if [[x]] then"):match("%b[]"))lua", R"lua(true,"[[x]]")lua"},
        {R"lua(("THE (quick) fox"):gsub("%f[%a]%a+", "W"))lua", R"lua(true,"W (W) W",3)lua"},
        {R"lua(("hello hello"):match("(h)(.-)%1"))lua", R"lua(true,"h","ello ")lua"},
        {R"lua(("hello hello"):match("(hello) %1"))lua", R"lua(true,"hello")lua"},
        {R"lua(("abab"):match("(ab)%1"))lua", R"lua(true,"ab")lua"},
        {R"lua(("aaa"):match("a-"))lua", R"lua(true,"")lua"},
        {R"lua(("aaa"):match("a-$"))lua", R"lua(true,"aaa")lua"},
        {R"lua(("aaa"):match("a*"))lua", R"lua(true,"aaa")lua"},
        {R"lua(("aaa"):match("a?a?a?a?"))lua", R"lua(true,"aaa")lua"},
        {R"lua(("aaab"):match("a+b"))lua", R"lua(true,"aaab")lua"},
        {R"lua(("b"):match("a+b"))lua", R"lua(true,nil)lua"},
        {R"lua(("b"):match("a*b"))lua", R"lua(true,"b")lua"},
        {R"lua(("ab"):match("a?b"))lua", R"lua(true,"ab")lua"},
        {R"lua(("b"):match("a?b"))lua", R"lua(true,"b")lua"},
        {R"lua(("hello"):match(".-l"))lua", R"lua(true,"hel")lua"},
        {R"lua(("hello"):match(".*l"))lua", R"lua(true,"hell")lua"},
        {R"lua(("a,bc,def"):match("^([^,]*),(.*)$"))lua", R"lua(true,"a","bc,def")lua"},
        {R"lua(("abcbd"):match("(.*)b(.*)"))lua", R"lua(true,"abc","d")lua"},
        {R"lua(("a\0b"):match("^.*$"))lua", R"lua(true,"a\000b")lua"},
        {R"lua((""):match("^(.*)$"))lua", R"lua(true,"")lua"},
        {R"lua(("abc"):find(".*", 4))lua", R"lua(true,4,3)lua"},
        {R"lua(("a.b"):match("%.(.*)"))lua", R"lua(true,"b")lua"},
        {R"lua(("x"):match("()"))lua", R"lua(true,1)lua"},
        {R"lua(("hello"):match("(h)()"))lua", R"lua(true,"h",2)lua"},
        {R"lua(string.gsub("hello world", "o", "0"))lua", R"lua(true,"hell0 w0rld",2)lua"},
        {R"lua(string.gsub("hello world", "o", "0", 1))lua", R"lua(true,"hell0 world",1)lua"},
        {R"lua(string.gsub("hello world", "(o)", "[%1]"))lua", R"lua(true,"hell[o] w[o]rld",2)lua"},
        {R"lua(string.gsub("hello world", "o", "%0%0"))lua", R"lua(true,"helloo woorld",2)lua"},
        {R"lua(string.gsub("hello world", "o", "%%"))lua", R"lua(true,"hell% w%rld",2)lua"},
        {R"lua(string.gsub("hello", "", "-"))lua", R"lua(true,"-h-e-l-l-o-",6)lua"},
        {R"lua(string.gsub("hello world", "%w+", "%0 %0", 1))lua", R"lua(true,"hello hello world",1)lua"},
        {R"lua(string.gsub("abc", "%w", "%1"))lua", R"lua(true,"abc",3)lua"},
        {R"lua(string.gsub("abc", "(%w)", "%2"))lua", R"lua(false,"test:1: invalid capture index")lua"},
        {R"lua(string.gsub("hello world", "(%w+)", {hello = "HI", world = false}))lua", R"lua(true,"HI world",2)lua"},
        {R"lua(string.gsub("hello world", "%w+", function(w) return w:upper() end))lua", R"lua(true,"HELLO WORLD",2)lua"},
        {R"lua(string.gsub("hello world", "%w+", function(w) return nil end))lua", R"lua(true,"hello world",2)lua"},
        {R"lua(string.gsub("abc", "%w", function(w) return 1 end))lua", R"lua(true,"111",3)lua"},
        {R"lua(string.gsub("abc", "%w", function(w) return {} end))lua", R"lua(false,"test:1: invalid replacement value (a table)")lua"},
        {R"lua(string.gsub("abc", "%w", 5))lua", R"lua(true,"555",3)lua"},
        {R"lua(string.gsub("abc", "^a", "x"))lua", R"lua(true,"xbc",1)lua"},
        {R"lua(string.gsub("aaa", "^a", "x"))lua", R"lua(true,"xaa",1)lua"},
        {R"lua(string.gsub("abc", "b*", "-"))lua", R"lua(true,"-a--c-",4)lua"},
        {R"lua(string.gsub("abc", "()", "%1"))lua", R"lua(true,"1a2b3c4",4)lua"},
        {R"lua(string.gsub("abc", ".", {a = 1, b = true}))lua", R"lua(false,"test:1: invalid replacement value (a boolean)")lua"},
        {R"lua(string.gsub("abc", "b", "x%"))lua", R"lua(true,"ax\000c",1)lua"},
        {R"lua(string.gsub("abc", "b", "%x"))lua", R"lua(true,"axc",1)lua"},
        {R"lua(string.gsub("abc", "b"))lua", R"lua(false,"test:1: bad argument #3 to 'gsub' (string/function/table expected)")lua"},
        {R"lua(string.gsub("hello", "l", "L", -1))lua", R"lua(true,"hello",0)lua"},
        {R"lua(string.gsub("hello", "l", "L", 0))lua", R"lua(true,"hello",0)lua"},
        {R"lua(string.gsub("a b c", " ", "", 1.5))lua", R"lua(true,"ab c",1)lua"},
        {R"lua(string.find("abc", "%"))lua", R"lua(false,"test:1: malformed pattern (ends with '%')")lua"},
        {R"lua(string.find("abc", "[a"))lua", R"lua(false,"test:1: malformed pattern (missing ']')")lua"},
        {R"lua(string.find("abc", "[a%"))lua", R"lua(false,"test:1: malformed pattern (missing ']')")lua"},
        {R"lua(string.find("abc", "(a"))lua", R"lua(false,"test:1: unfinished capture")lua"},
        {R"lua(string.find("abc", "a)"))lua", R"lua(true,nil)lua"},
        {R"lua(string.find("abc", "%b"))lua", R"lua(false,"test:1: unbalanced pattern")lua"},
        {R"lua(string.find("abc", "%ba"))lua", R"lua(false,"test:1: unbalanced pattern")lua"},
        {R"lua(string.find("abc", "%f"))lua", R"lua(false,"test:1: missing '[' after '%f' in pattern")lua"},
        {R"lua(string.find("abc", "%fa"))lua", R"lua(false,"test:1: missing '[' after '%f' in pattern")lua"},
        {R"lua(string.find("abc", "%1"))lua", R"lua(false,"test:1: invalid capture index")lua"},
        {R"lua(string.find("abc", "%0"))lua", R"lua(false,"test:1: invalid capture index")lua"},
        {R"lua(string.find("abc", "(a)%2"))lua", R"lua(false,"test:1: invalid capture index")lua"},
        {R"lua(string.find("abc", "(a%1)"))lua", R"lua(false,"test:1: invalid capture index")lua"},
        {R"lua(string.find("abc", ("()"):rep(33)))lua", R"lua(false,"test:1: too many captures")lua"},
        {R"lua(string.find("abc", ("()"):rep(32)))lua", R"lua(true,1,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)lua"},
        {R"lua(string.find(("a"):rep(300), ("a?"):rep(300)))lua", R"lua(false,"test:1: pattern too complex")lua"},
        {R"lua(string.find(("a"):rep(150), ("a?"):rep(150)))lua", R"lua(true,1,150)lua"},
        {R"lua(string.find(nil, "a"))lua", R"lua(false,"test:1: bad argument #1 to 'find' (string expected, got nil)")lua"},
        {R"lua(string.find("a", nil))lua", R"lua(false,"test:1: bad argument #2 to 'find' (string expected, got nil)")lua"},
        {R"lua(string.find("a", {}))lua", R"lua(false,"test:1: bad argument #2 to 'find' (string expected, got table)")lua"},
        {R"lua(string.gsub("a", "a", true))lua", R"lua(false,"test:1: bad argument #3 to 'gsub' (string/function/table expected)")lua"},
        {R"lua(("x"):find())lua", R"lua(false,"test:1: bad argument #1 to 'find' (string expected, got no value)")lua"},
        {R"lua(string.match(123, 2))lua", R"lua(true,"2")lua"},
        {R"lua(string.find(12345, 34))lua", R"lua(true,3,4)lua"},
        {R"lua(string.match("a\0b", "a\0c"))lua", R"lua(true,"a")lua"},
        {R"lua(string.find("a\0b", "\0", 1, true))lua", R"lua(true,2,2)lua"},
        {R"lua(string.find("abc", "a\0z"))lua", R"lua(true,nil)lua"},
        {R"lua(("x^y"):find("^y"))lua", R"lua(true,nil)lua"},
        {R"lua(("x^y"):find("x^y"))lua", R"lua(true,1,3)lua"},
        {R"lua(("a$b"):find("a$b"))lua", R"lua(true,1,3)lua"},
        {R"lua(("hello"):match("%bhl"))lua", R"lua(true,"hel")lua"},
        {R"lua(("hello"):find("l", 4.7))lua", R"lua(true,4,4)lua"},
        {R"lua(("a.b.c"):gsub("%.", "/"))lua", R"lua(true,"a/b/c",2)lua"},
        {R"lua(("[test]"):match("^%[(.*)%]$"))lua", R"lua(true,"test")lua"},
        {R"lua(("a1b2c3"):gsub("%d", {["1"] = "one", ["3"] = "three"}))lua", R"lua(true,"aoneb2cthree",3)lua"},
        {R"lua(("abc"):gsub(".", {a = {}}))lua", R"lua(false,"test:1: invalid replacement value (a table)")lua"},
        {R"lua(gm("hello world from lua", "%a+"))lua", R"lua(true,"hello|nil world|nil from|nil lua|nil")lua"},
        {R"lua(gm("k1=v1, k2=v2", "(%w+)=(%w+)"))lua", R"lua(true,"k1|v1 k2|v2")lua"},
        {R"lua(gm("abc", ""))lua", R"lua(true,"|nil |nil |nil |nil")lua"},
        {R"lua(gm("abc", "^a"))lua", R"lua(true,"")lua"},
        {R"lua(gm("^abc", "^a"))lua", R"lua(true,"^a|nil")lua"},
        {R"lua(gm("a,b,,c", "([^,]*)"))lua", R"lua(true,"a|nil |nil b|nil |nil |nil c|nil |nil")lua"},
        {R"lua(gm("one two", "()%a+()"))lua", R"lua(true,"1|4 5|8")lua"},
    };
    auto vm = LuaVm::create();
    for (const auto& [expression, expected] : cases) {
        // Values are compared as text, so the type shows only in the quotes: a position capture
        // prints as 3, a captured digit as "3". The streamed expression names the failing row.
        EXPECT_EQ(results_of(*vm, expression), expected) << expression;
    }
}

// The matcher itself: Lua 5.1's would spend minutes in C on each of these.
TEST(BoundedStrings, StopsCatastrophicBacktrackingAtTheDeadline) {
    // The subject has no 'b', so a pattern of forty 'a*' tries every way of sharing up to 40
    // letters among 40 items, C(80,40) or about 10^23 from the first position alone. The last two
    // cost time in long scans instead: each unclosed '(' makes %b() read to the end, about 1.25 *
    // 10^9 steps over 50000 starts, and the set puts 2^20 'b's before its 'a', so 2^20 letters
    // need about 2^40 comparisons.
    const std::vector<std::string> scripts = {
        "return string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')",
        "return (string.rep('a', 40)):match(string.rep('a-', 40) .. 'b')",
        "return string.gsub(string.rep('a', 40), string.rep('a?', 40) .. 'b', '')",
        "for w in string.gmatch(string.rep('a', 40), string.rep('a*', 40) .. 'b') do end",
        // A script that catches the stop cannot go on to the next attempt.
        "while true do pcall(string.find, string.rep('a', 40), string.rep('a*', 40) .. 'b') end",
        "return string.find(string.rep('(', 50000), string.rep('%b()', 100))",
        "return string.find(string.rep('a', 2^20), '[' .. string.rep('b', 2^20) .. 'a]*c')",
    };
    auto vm = LuaVm::create();
    for (const std::string& script : scripts) {
        auto start = steady_clock::now();
        std::string error = run(*vm, script, milliseconds(100));
        // Looks for the message anywhere in the text. A script that finished, or failed for some
        // other reason, returns text without it and fails here.
        EXPECT_NE(error.find("Script ran past its time limit and was stopped"), std::string::npos) << script;
        // Processor time, stretched on the wall clock by a busy machine;
        // unstopped, each of these runs for hours.
        EXPECT_LT(steady_clock::now() - start, milliseconds(10000)) << script;
    }
    // The same vm must still match after seven stopped runs. Three 'a*' and a 'b' on "aaab" is the
    // same shape of pattern at a size that finishes at once.
    EXPECT_EQ(run(*vm, "assert(('aaab'):find(('a*'):rep(3) .. 'b') == 1)"), "ok");
}

// One script spends its time inside a single string.find call and the other in a bare Lua loop, so
// the cancel has to reach both C matching and ordinary instructions, with the same message for
// each.
TEST(BoundedStrings, StopsAMatchWhenTheRunIsCancelled) {
    auto vm = LuaVm::create();
    std::shared_ptr<ScriptStop> stop = vm->stop_signal();
    for (const char* script : {"return string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')",
                               "while true do end"}) {
        // The thread holds its own shared pointer to the signal. The 50 ms pause lets the script
        // get under way, so the request lands in the middle of a run.
        std::thread canceller([stop] {
            std::this_thread::sleep_for(milliseconds(50));
            stop->request();
        });
        auto start = steady_clock::now();
        std::string error = run(*vm, script, milliseconds(10000));
        // Joined before the clear. In the other order, a run that ended early could be followed by
        // a late request, which would then hit the next script.
        canceller.join();
        // The next script and the final check use the same vm, so the request must be withdrawn
        // before either starts.
        stop->clear();
        EXPECT_EQ(error, "test:1: The request was cancelled, so the script was stopped.") << script;
        // Well inside the run's own budget of ten seconds.
        EXPECT_LT(steady_clock::now() - start, milliseconds(5000)) << script;
    }
    EXPECT_EQ(run(*vm, "assert(('abc'):find('b') == 2)"), "ok");
}

// The processor time this thread has used: a refusal's cost, untouched by
// how busy the machine is with other work.
milliseconds thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Cut down to whole milliseconds: 2 s and 345678901 ns give 2345. Callers subtract two
    // readings from the same thread, so the cut shifts a difference by less than 1 ms.
    return milliseconds(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

TEST(BoundedStrings, RefusesResultsOverTheMemoryCapBeforeBuildingThem) {
    // The first three ask for 2^30, 2^31 and about 2.1 * 10^12 bytes in one call, sizes at or past
    // what a signed 32-bit number holds for the last two. The concat would be 100 pieces of 64 KiB
    // with 99 separators of 1 MiB, about 105 MiB, though the inputs are small. The `..` chain
    // comes to 20 MiB and one byte. The final two reach the cap by steady growth instead of one
    // large request.
    const std::vector<std::string> scripts = {
        "local s = string.rep('x', 2^30)",
        "local s = string.rep('xy', 2^30)",
        "local s = string.rep(string.rep('x', 1000), 2^31 - 1)",
        "local t = {} for i = 1, 100 do t[i] = string.rep('x', 2^16) end local s = table.concat(t, string.rep('-', 2^20))",
        "local s = string.rep('x', 2^22) local t = s .. s .. s .. s .. s .. 'x'",
        "local t = {} for i = 1, 2^30 do t[i] = i end",
        "local t = {} for i = 1, 2^30 do t[#t + 1] = string.rep('x', 100) .. i end",
    };
    auto vm = LuaVm::create();
    const std::size_t idle = vm->memory_bytes();
    // The cap is set relative to the idle reading, so a script has 16 MiB of its own however much
    // the vm uses at rest.
    vm->set_memory_limit(idle + (16u << 20));
    for (const std::string& script : scripts) {
        const milliseconds start = thread_cpu_time();
        // The whole text is compared, so a stop by the ten-second deadline would not pass. The
        // figure is the cap shifted down to whole MiB: 16.5 MiB would print as 16.
        EXPECT_EQ(run(*vm, script, milliseconds(10000)), "Lua memory limit of " +
                  std::to_string(vm->memory_limit() >> 20) + " MB reached; the script was stopped.") << script;
        EXPECT_LT(thread_cpu_time() - start, milliseconds(2000)) << script;
        // No collection is asked for here, so the memory must already be given back when `run`
        // returns. The 1 MiB of slack is far below the 16 MiB a script may fill.
        EXPECT_LT(vm->memory_bytes(), idle + (1u << 20)) << script;
    }
    // Results under the cap must still be built: the rep here makes 2 MiB, and the concat mixes
    // numbers with strings.
    EXPECT_EQ(run(*vm, "assert(#string.rep('ab', 2^20) == 2^21 and table.concat({1, 'b', 3}, ', ') == '1, b, 3')"),
              "ok");
}

TEST(BoundedStrings, ConcatAndRepAnswerAsLua51Does) {
    // Edge cases for counts and ranges: 2.7 repeats twice, zero or negative counts give "", and a
    // concat whose start lies past its end gives "" as well. An end past the table is an error
    // naming the first missing index, 3 for {1, 2}. The long results are checked by length only:
    // 5000 + 3 + 5000 is 10003.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"lua(string.rep("ab", 3))lua", R"lua(true,"ababab")lua"},
        {R"lua(string.rep("ab", 0))lua", R"lua(true,"")lua"},
        {R"lua(string.rep("ab", -2))lua", R"lua(true,"")lua"},
        {R"lua(string.rep("", 1e9))lua", R"lua(true,"")lua"},
        {R"lua(string.rep("ab", 2.7))lua", R"lua(true,"abab")lua"},
        {R"lua(#string.rep("abc", 10000))lua", R"lua(true,30000)lua"},
        {R"lua(string.rep())lua", R"lua(false,"test:1: bad argument #1 to 'rep' (string expected, got no value)")lua"},
        {R"lua(string.rep("x"))lua", R"lua(false,"test:1: bad argument #2 to 'rep' (number expected, got no value)")lua"},
        {R"lua(("x"):rep(2))lua", R"lua(true,"xx")lua"},
        {R"lua(table.concat({1, 2, 3}))lua", R"lua(true,"123")lua"},
        {R"lua(table.concat({1, 2, 3}, ", "))lua", R"lua(true,"1, 2, 3")lua"},
        {R"lua(table.concat({1, 2, 3}, ", ", 2))lua", R"lua(true,"2, 3")lua"},
        {R"lua(table.concat({1, 2, 3}, ", ", 2, 2))lua", R"lua(true,"2")lua"},
        {R"lua(table.concat({1, 2, 3}, ", ", 3, 2))lua", R"lua(true,"")lua"},
        {R"lua(table.concat({}, "x"))lua", R"lua(true,"")lua"},
        {R"lua(table.concat({1, {}, 3}))lua", R"lua(false,"test:1: invalid value (table) at index 2 in table for 'concat'")lua"},
        {R"lua(table.concat({1, 2}, ",", 1, 3))lua", R"lua(false,"test:1: invalid value (nil) at index 3 in table for 'concat'")lua"},
        {R"lua(table.concat({0.5, "a\0b"}, "\0"))lua", R"lua(true,"0.5\000a\000b")lua"},
        {R"lua(table.concat("x"))lua", R"lua(false,"test:1: bad argument #1 to 'concat' (table expected, got string)")lua"},
        {R"lua(table.concat({}, {}))lua", R"lua(false,"test:1: bad argument #2 to 'concat' (string expected, got table)")lua"},
        {R"lua(#table.concat({string.rep("a", 5000), string.rep("b", 5000)}, string.rep("-", 3)))lua", R"lua(true,10003)lua"},
    };
    auto vm = LuaVm::create();
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(results_of(*vm, expression), expected) << expression;
    }
}

// pcall and xpcall normally turn an error into a return value and let the script go on. Here the
// error must end the whole run, so `run` has to report the memory message and not "ok".
TEST(BoundedStrings, AMemoryErrorCaughtByTheScriptStillStopsTheRun) {
    auto vm = LuaVm::create();
    const std::size_t idle = vm->memory_bytes();
    vm->set_memory_limit(idle + (16u << 20));
    const std::string expected = "Lua memory limit of " + std::to_string(vm->memory_limit() >> 20) +
                                 " MB reached; the script was stopped.";
    // The first script fills memory bit by bit inside pcall, and the second adds a message handler
    // that itself runs after the error. The last two set the global `kept` right after the pcall,
    // which leaves a trace if the script goes on. In the fourth, s is 2^23 bytes, so s .. s .. 'x'
    // needs 2^24 + 1, one byte more than the whole 16 MiB allowance.
    const std::vector<std::string> scripts = {
        "local ok = pcall(function() local t = {} for i = 1, 1e8 do t[i] = ('x'):rep(64) .. i end end) return ok",
        "local ok, e = xpcall(function() return string.rep('x', 2^30) end, debug.traceback) return e",
        // The script may not run on after catching it.
        "pcall(string.rep, 'x', 2^30) kept = true",
        "local s = string.rep('x', 2^23) pcall(function() return s .. s .. 'x' end) kept = true",
    };
    for (const std::string& script : scripts) {
        EXPECT_EQ(run(*vm, script), expected) << script;
        EXPECT_LT(vm->memory_bytes(), idle + (1u << 20)) << script;
    }
    // Globals outlive a run, so `kept` would still be set here had either script continued. The
    // loop then builds a thousand short strings to show that allocation works again under the same
    // cap.
    EXPECT_EQ(run(*vm, "assert(kept == nil) local t = {} for i = 1, 1000 do t[i] = ('x'):rep(64) .. i end"), "ok");
}

// Ends the same endless build twice, first by deadline and then by cancel, with no cap set by the
// test. Both readings are held against the one idle figure, so anything left by the first run
// would count against the second too.
TEST(BoundedStrings, AStoppedRunGivesBackWhatItBuilt) {
    auto vm = LuaVm::create();
    const std::size_t idle = vm->memory_bytes();
    const std::string script = "local t = {} for i = 1, 1e9 do t[i] = ('x'):rep(64) .. i end";
    EXPECT_NE(run(*vm, script, milliseconds(200)).find("time limit"), std::string::npos);
    EXPECT_LT(vm->memory_bytes(), idle + (1u << 20));
    // Asks for the stop 100 ms into a run whose default budget is 5 seconds, so the cancel comes
    // well before the deadline.
    std::thread canceller([stop = vm->stop_signal()] {
        std::this_thread::sleep_for(milliseconds(100));
        stop->request();
    });
    EXPECT_NE(run(*vm, script).find("cancelled"), std::string::npos);
    // The thread must be finished before the signal is cleared, or its request could arrive after
    // the clear and stay set.
    canceller.join();
    vm->stop_signal()->clear();
    EXPECT_LT(vm->memory_bytes(), idle + (1u << 20));
}

}  // namespace
}  // namespace skv::lua
