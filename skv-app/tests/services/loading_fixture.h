/*
 * Lets a load run without a game client and shows afterwards what it did. The bootstrap writes the
 * load's calls into global Lua tables, and evaluate() reads those tables back as text. Game files
 * go into a MemoryGameFiles, which mounted_install() wraps in the file cache and hands to the load
 * as its install.
 */
#pragma once
// What the load pipeline's tests and benchmark share: a stand-in bootstrap
// that defines the hooks the load calls and records what it saw, and an
// install held in memory.

#include <map>
#include <memory>
#include <string>

#include "skv/app/loading/loading.h"
#include "skv/casc/game_file_cache.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"

namespace skv::testing {

// EVENTS, META, INTERFACES and XML start empty whenever this text runs, so after a reload they
// hold the new state's calls only. An event is noted with its first argument unless that is nil or
// a table, as in "ADDON_LOADED:A".
inline constexpr const char* kStandInBootstrap = R"(
__SKV_EVENT_CPU_MS, __SKV_EVENT_CPU_CALLS = {}, {}
__SKV_ADDON_CPU_MS, __SKV_ADDON_MEM_KB = {}, {}
__SKV_ADDON_ENABLE_CHANGES = {}
EVENTS, META, INTERFACES, XML = {}, {}, {}, {}
function __SKV_ApplyDocumentedStubs() end
function __SKV_RegisterAddOnMeta(name, title, version, notes, lod, enabled, loaded, reason)
  META[#META + 1] = name .. (loaded and "+" or "-") .. (reason or "")
end
function __SKV_SetAddOnInterface(name, numbers) INTERFACES[name] = table.concat(numbers, ",") end
function __SKV_MarkAddOnLoaded(name) return true end
function __SKV_FireEvent(event, ...)
  local first = ...
  EVENTS[#EVENTS + 1] = (first ~= nil and type(first) ~= "table") and (event .. ":" .. tostring(first)) or event
end
function __SKV_LoadXml(file, elements) XML[#XML + 1] = file .. ":" .. #elements end
function __SKV_NoteModule() end
function __SKV_FireChatSettingsEvents() end
function __SKV_SetLookingForGroupUIAvailable() end
function __SKV_RegisterNineSliceTemplates() end
function __SKV_InstallErrorFramePredicate() end
C_EditMode = { GetLayouts = function() return {} end }
)";

// Evaluates a Lua expression in the world as text.
inline std::string evaluate(lua::World& world, const std::string& expression) {
    // The text is pasted inside tostring(), so it must be an expression, not a statement. A nil
    // comes back as "nil", and a Lua error as its message.
    auto result = lua::run_lua_text(world.vm(), "return tostring(" + expression + ")", "=t", 1);
    if (!result) return result.error().text();
    return result->front().as_string();
}

// A client's storage held in memory, keyed as the file cache keys paths.
class MemoryGameFiles final : public GameFileSource {
public:
    MemoryGameFiles& add(std::string_view path, std::string text) {
        // Paths are normalized here and again at each lookup, so both sides agree on the key.
        // Adding a path twice keeps the later text.
        files_[normalize_game_path(path)] = std::move(text);
        return *this;
    }
    Result<std::vector<std::uint8_t>, GameFileReadFailure> read_file_by_path(std::string_view path) const override {
        auto found = files_.find(normalize_game_path(path));
        if (found == files_.end()) return unexpected(GameFileReadFailure::Undeliverable);
        // Hands out a copy of the bytes, so the caller can't alter the stored file.
        return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
    }
    bool has_file_path(std::string_view path) const override { return files_.contains(normalize_game_path(path)); }

private:
    std::map<std::string, std::string> files_;
};

// The addon source is made from the same cached files object as the install's own reads, so files
// has to be set first.
inline LoadInstall mounted_install(std::shared_ptr<const MemoryGameFiles> storage,
                                      std::filesystem::path client_folder = {}) {
    LoadInstall install;
    install.files = std::make_shared<CachedInstallFiles>(std::move(storage), "retail");
    install.addon_source = install_addon_source(install.files);
    install.client_folder = std::move(client_folder);
    return install;
}

}  // namespace skv::testing
