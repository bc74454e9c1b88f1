#include "load/saved_variables_reader.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// Every key and value in the order `pairs` gives them, so two tables read
// alike only when they hold the same entries laid out the same way.
constexpr const char* kWalk = R"lua(
local out = {}
local function walk(v)
  local t = type(v)
  if t == "table" then
    out[#out + 1] = "{"
    for k, x in pairs(v) do walk(k) out[#out + 1] = "=" walk(x) out[#out + 1] = "," end
    out[#out + 1] = "}"
  elseif t == "number" then
    out[#out + 1] = string.format("%.17g", v) .. ((v == 0 and 1 / v < 0) and "(-)" or "")
  elseif t == "string" then
    out[#out + 1] = string.format("%q", v)
  else
    out[#out + 1] = tostring(v)
  end
end
walk(Saved)
return table.concat(out, " ")
)lua";

struct State {
    std::unique_ptr<lua_State, decltype(&lua_close)> owned{luaL_newstate(), &lua_close};
    lua_State* L = owned.get();

    State() { luaL_openlibs(L); }

    // What the variable holds, walked; or the error text.
    std::string walked() {
        if (luaL_loadstring(L, kWalk) != 0 || lua_pcall(L, 0, 1, 0) != 0) return lua_tostring(L, -1);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    std::string compiled(const std::string& code) {
        if (luaL_loadbuffer(L, code.data(), code.size(), "=saved") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        return walked();
    }
};

// Reads `code` both ways; the reader must either refuse it or give what
// the compiled text gives.
void expect_read_as_compiled(const std::string& code, bool read) {
    State plain;
    State lua;
    const PlainAssignment assigned = assign_plain_saved_variable(plain.L, "Saved", code);
    EXPECT_EQ(assigned == PlainAssignment::Assigned, read) << code;
    EXPECT_EQ(lua_gettop(plain.L), 0) << code;
    if (assigned == PlainAssignment::Assigned) {
        EXPECT_EQ(plain.walked(), lua.compiled(code)) << code;
    }
}

TEST(SavedVariablesReader, PlainDataReadsAsTheCompiledText) {
    const std::vector<std::string> read = {
        "Saved = true",
        "Saved = nil",
        "  Saved\n=\n-0  \n",
        "Saved = { }",
        "Saved = {\n\t[1] = 0.1,\n\t[2] = true,\n\t[\"a\"] = \"x\\\"y\\n\",\n\t[\"b\"] = 1,\n\t[true] = false,\n}\n",
        "Saved = { [1] = 1, [1] = 2, [\"k\"] = nil, [-3] = -1e300, [2.5e-3] = 1E+5, [false] = { [\"\"] = {} } }",
        "Saved = { [\"\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\\'\\0\\65\\0659\\255\"] = \"tab\tend\" }",
        "Saved = { [- 7] = 6.1897001964269014e+26, [ 4.9406564584125e-324 ] = 999999999999999 }",
        // NaN as it is written, infinities as they are and as they were.
        "Saved = { [1] = 0/0, [2] = 1e999, [-1e999] = -1/0, [3] = 1 / -0, [4] = 3/4, [5] = -0 / 5 }",
        "Saved = { [1] = -0, [2] = 1/0, [3] = 0 }",
        "Saved = 0/0",
    };
    for (const std::string& code : read) expect_read_as_compiled(code, true);

    // Left to the compiler: any other Lua, and what its scanner takes
    // another way or refuses.
    const std::vector<std::string> refused = {
        "Saved = { 1, 2 }",   "Saved = { a = 1 }",  "Saved = { [1] = 1; }",
        "Saved = 1 -- note",  "Saved = [[long]]",   "Saved = { [1] = 'single' }",
        "Saved = 0x10",       "Saved = 1/0/0",      "Saved = 1.",
        "Saved = .5",         "Saved = 1e",         "Saved = 12abc",
        "Saved = \"\\256\"",  "Saved = \"\\q\"",    "Saved = \"line\nbreak\"",
        "Saved = \"unclosed", "Saved = { [1] = 2 ", "Saved = 1 Other = 2",
        "Saved.x = 1",        "Other = 1",          "Saved = - - 1",
        "Saved = {} ;",       "Saved = \x1bLua",     "Saved = 1/x",
        "Saved = 1/",         "Saved = 2^3",
    };
    for (const std::string& code : refused) expect_read_as_compiled(code, false);
}

// As deep as values are written: the compiler refuses such nesting long
// before, so what is written that deep is read here or not at all.
TEST(SavedVariablesReader, NestingPastItsLimitIsLeftToTheCompiler) {
    auto nested = [](int depth) {
        std::string code = "Saved = ";
        for (int i = 0; i < depth; ++i) code += "{ [1] = ";
        code += "0";
        for (int i = 0; i < depth; ++i) code += " }";
        return code;
    };
    expect_read_as_compiled(nested(60), true);
    State compiled;
    EXPECT_NE(compiled.compiled(nested(200)).find("too many syntax levels"), std::string::npos);
    State plain;
    ASSERT_EQ(assign_plain_saved_variable(plain.L, "Saved", nested(200)), PlainAssignment::Assigned);
    ASSERT_EQ(luaL_dostring(plain.L, "local n, t = 0, Saved while type(t) == 'table' do n, t = n + 1, t[1] end "
                                     "return n"),
              0);
    EXPECT_EQ(lua_tonumber(plain.L, -1), 200);
    expect_read_as_compiled(nested(201), false);
}

// A name the compiler can't assign to, and a global set while an addon
// loads (checked against the line that set it), are left to the compiler.
TEST(SavedVariablesReader, OnlyAPlainNameOutsideAnAddonLoadIsRead) {
    State state;
    EXPECT_EQ(assign_plain_saved_variable(state.L, "end", "end = 1"), PlainAssignment::NotRead);
    EXPECT_EQ(assign_plain_saved_variable(state.L, "1st", "1st = 1"), PlainAssignment::NotRead);
    lua_pushstring(state.L, "SomeAddon");
    lua_setglobal(state.L, "__SKV_CURRENT_LOADING_ADDON");
    EXPECT_EQ(assign_plain_saved_variable(state.L, "Saved", "Saved = 1"), PlainAssignment::NotRead);
    lua_getglobal(state.L, "Saved");
    EXPECT_TRUE(lua_isnil(state.L, -1));
}

// Lua 5.1's compiler holds at most 262,143 constants a chunk, so a database
// with more distinct keys and values never loaded; read as data, it does.
TEST(SavedVariablesReader, ADatabaseTooLargeToCompileLoads) {
    std::string code = "Saved = {\n";
    for (int i = 1; i <= 140000; ++i) {
        code += "\t[\"key" + std::to_string(i) + "\"] = \"value" + std::to_string(i) + "\",\n";
    }
    code += "}\n";
    State compiled;
    EXPECT_NE(compiled.compiled(code).find("constant table overflow"), std::string::npos);
    State plain;
    ASSERT_EQ(assign_plain_saved_variable(plain.L, "Saved", code), PlainAssignment::Assigned);
    lua_getglobal(plain.L, "Saved");
    lua_getfield(plain.L, -1, "key140000");
    EXPECT_STREQ(lua_tostring(plain.L, -1), "value140000");
}

// Read under the memory cap the compiled chunk runs under: past it, the
// compiled text answers (with the cap's error).
TEST(SavedVariablesReader, TheMemoryCapStopsTheRead) {
    auto vm = LuaVm::create();
    vm->set_memory_limit(vm->memory_bytes() + (2u << 20));
    std::string code = "Saved = {\n";
    for (int i = 1; i <= 50000; ++i)
        code += "\t[" + std::to_string(i) + "] = { [\"n\"] = " + std::to_string(i) + " },\n";
    code += "}\n";
    EXPECT_EQ(assign_plain_saved_variable(vm->state(), "Saved", code), PlainAssignment::NotRead);
    lua_getglobal(vm->state(), "Saved");
    EXPECT_TRUE(lua_isnil(vm->state(), -1));
    lua_pop(vm->state(), 1);
    vm->set_memory_limit(LuaVm::kDefaultMemoryLimit);
    EXPECT_EQ(assign_plain_saved_variable(vm->state(), "Saved", code), PlainAssignment::Assigned);
}

// Random data in the form the program writes it, with the white space and
// escapes a hand-edited file may hold.
class TextMaker {
public:
    explicit TextMaker(unsigned seed) : random_(seed) {}

    std::string value(int depth) {
        switch (pick(depth > 3 ? 4 : 6)) {
            case 0: return number();
            case 1: return string();
            case 2: return pick(2) ? "true" : "false";
            case 3: return pick(8) ? number() : "nil";
            default: {
                std::string text = "{" + space();
                const int fields = pick(12);
                for (int i = 0; i < fields; ++i) {
                    text += "[" + space() + key() + space() + "]" + space() + "=" + space() + value(depth + 1);
                    if (i + 1 < fields || pick(2)) text += space() + ",";
                    text += space();
                }
                return text + "}";
            }
        }
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    std::string space() {
        static const char* spaces[] = {"", " ", "\n\t", "\r\n", "\t\t", "\v\f"};
        return spaces[pick(6)];
    }

    std::string number() {
        static const char* numbers[] = {
            "0",      "-0", "1", "-1", "0.5", "1e15", "2.5E-3", "123456789012345678", "1e308", "4.9406564584125e-324",
            "3.14159"};
        if (pick(2)) return numbers[pick(11)];
        return (pick(3) ? "" : "-") + std::to_string(random_() % 100000) +
               (pick(2) ? "." + std::to_string(random_() % 1000) : "");
    }

    std::string string() {
        static const char* pieces[] = {"a",   "key", " ",     "\\\"",   "\\\\", "\\n",      "\\r",
                                       "\\t", "\\0", "\\127", "\\2009", "\x7f", "\xc3\xa9", "\t",
                                       "]]",  "--",  "/",     "{",      "}",    "="};
        std::string text = "\"";
        const int length = pick(6);
        for (int i = 0; i < length; ++i) text += pieces[pick(20)];
        return text + "\"";
    }

    std::string key() {
        switch (pick(4)) {
            case 0: return string();
            case 1: return pick(2) ? "true" : "false";
            case 2: return std::to_string(pick(40));
            default: return number();
        }
    }

    std::mt19937 random_;
};

TEST(SavedVariablesReader, RandomDataReadsAsTheCompiledText) {
    TextMaker maker(20261218);
    for (int i = 0; i < 300; ++i) expect_read_as_compiled("Saved = " + maker.value(0), true);
}

}  // namespace
}  // namespace skv::lua
