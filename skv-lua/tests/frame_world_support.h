#pragma once
// A real World with the whole bootstrap for the frame sections' tests:
// Lua run as an addon file, XML documents handed to the XML loader as the
// load sequence hands them, and the diagnostic lines the world queued.

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <string>
#include <vector>

#include "bootstrap_test_support.h"
#include "skv/addon_loader/xml_reader.h"
#include "skv/lua/frames/xml_lua.h"

namespace skv::lua::testing {

class FrameWorld : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    // Runs code as a file of the addon "A" (or the chunk given).
    std::string lua(const std::string& code, const std::string& chunk = "@A/a.lua") {
        return run_lua(world, code, chunk);
    }

    // Loads an XML document's top-level elements through __SKV_LoadXml; the
    // Lua error text of the load, or empty.
    std::string load_xml(const std::string& text, const std::string& file = "A/a.xml") {
        auto document = parse_xml_document(text, file);
        if (!document) return "parse error: " + document.error();
        lua_State* L = world.vm().state();
        int top = lua_gettop(L);
        lua_getglobal(L, "__SKV_LoadXml");
        lua_pushlstring(L, file.data(), file.size());
        // A Ui document hands over its children; any other root (Bindings) itself.
        std::vector<XmlElement> elements = document->tag == "Ui" ? document->children : std::vector<XmlElement>{*document};
        if (!xml_elements_to_lua(L, elements)) {
            lua_settop(L, top);
            return "conversion failed";
        }
        std::string error;
        if (lua_pcall(L, 2, 0, 0) != 0) error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, top);
        return error;
    }

    // Every diagnostic line queued since the last call.
    std::vector<std::string> messages() {
        std::vector<std::string> lines;
        for (auto& record : world.take_pending_log_records()) lines.push_back(record.message);
        return lines;
    }

    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    static std::size_t count(const std::vector<std::string>& lines, const std::string& text) {
        std::size_t n = 0;
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) ++n;
        }
        return n;
    }

    void expect_cases(const std::vector<Case>& cases, const std::string& chunk = "@A/a.lua") {
        for (const auto& c : cases) EXPECT_EQ(lua(c.expression, chunk), c.expected) << c.expression;
    }
};

}  // namespace skv::lua::testing
