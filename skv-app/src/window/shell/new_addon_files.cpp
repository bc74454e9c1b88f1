#include "shell/new_addon_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "skv/app/settings/data_folder.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxAddonNameBytes = 32;

constexpr std::string_view kEventFrameCore = R"lua(local addonName, ns = ...

local f = CreateFrame("Frame")
f:RegisterEvent("ADDON_LOADED")
f:SetScript("OnEvent", function(self, event, name)
  if name ~= addonName then return end
  {name}DB = {name}DB or {}
  print(addonName .. " loaded")
  self:UnregisterEvent("ADDON_LOADED")
end)
)lua";

constexpr std::string_view kSlashCommands = R"lua(local addonName, ns = ...

SLASH_{UPPER}1 = "/{lower}"
SlashCmdList.{UPPER} = function(msg)
  local cmd = msg:match("^(%S*)")
  if cmd == "reset" then
    {name}DB = {}
    print(addonName .. ": settings reset")
  else
    print(addonName .. ": /{lower} reset")
  end
end
)lua";

constexpr std::string_view kAce3Core = R"lua(local addonName, ns = ...
local Addon = LibStub("AceAddon-3.0"):NewAddon(addonName, "AceConsole-3.0", "AceEvent-3.0")
ns.Addon = Addon

local defaults = { profile = { enabled = true } }

function Addon:OnInitialize()
  self.db = LibStub("AceDB-3.0"):New("{name}DB", defaults, true)
  self:RegisterChatCommand("{lower}", "OnSlash")
end

function Addon:OnEnable()
  self:RegisterEvent("PLAYER_ENTERING_WORLD")
end

function Addon:PLAYER_ENTERING_WORLD(_, isLogin)
  self:Print(isLogin and "Welcome back" or "UI reloaded")
end

function Addon:OnSlash(input)
  self:Print("You typed: " .. (input or ""))
end
)lua";

constexpr std::string_view kLibsReadme =
    "This addon uses Ace3 (AceAddon-3.0, AceDB-3.0, AceConsole-3.0, AceEvent-3.0) through LibStub.\n"
    "For the client, install Ace3 as its own addon, or embed it here and list its files in the .toc.\n"
    "In Skarvel the addon also runs on SKV's Ace3 fallbacks until real libraries load.\n";

constexpr std::string_view kSampleTest = R"lua(-- Skarvel runs these (Tests panel, --run-tests); the client never loads skv_tests/.
if not C_SKV then return end

C_SKV.RegisterTest("{name} is loaded", function()
  C_SKV.Assert(C_AddOns.IsAddOnLoaded("{name}"), "{name} should be loaded")
end)
)lua";

constexpr std::string_view kPkgmeta = R"lua(package-as: {name}

ignore:
  - skv_tests
)lua";

std::string upper_ascii_name(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii::to_upper(c);
    return out;
}

// Only the three placeholders are replaced: every other brace is Lua's own.
std::string fill_placeholders(std::string_view text, std::string_view name) {
    std::string out = unicode::replace_all(text, "{name}", name);
    out = unicode::replace_all(out, "{lower}", ascii::lowered(name));
    return unicode::replace_all(out, "{UPPER}", upper_ascii_name(name));
}

std::string toc_text(std::string_view name, NewAddonTemplate template_kind, std::string_view interface) {
    std::string text = fmt::format("## Interface: {}\n## Title: {}\n## Version: 0.1.0\n## SavedVariables: {}DB\n",
                                   interface, name, name);
    if (template_kind == NewAddonTemplate::Ace3Addon) text += "## OptionalDeps: Ace3\n";
    text += "\nCore.lua\n";
    if (template_kind == NewAddonTemplate::EventsAndSlashCommand) text += "Commands.lua\n";
    return text;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

Result<void, std::string> make_folders(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code ec;
        if (fs::exists(at, ec)) break;
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code ec;
        fs::create_directory(*it, ec);
        if (ec) return unexpected(fmt::format("{}: {}", display_path(folder), ec.message()));
    }
    return {};
}

Result<void, std::string> write_addon_file(const fs::path& target, std::string_view text) {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return unexpected(fmt::format("{}: {}", display_path(target), std::error_code(errno, std::generic_category()).message()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return unexpected(fmt::format("{}: {}", display_path(target), std::error_code(errno, std::generic_category()).message()));
    return {};
}

}  // namespace

std::string_view new_addon_template_label(NewAddonTemplate template_kind) {
    switch (template_kind) {
        case NewAddonTemplate::Blank: return "Blank";
        case NewAddonTemplate::EventsAndSlashCommand: return "Events + slash command";
        case NewAddonTemplate::Ace3Addon: return "Ace3 addon";
    }
    return "Blank";
}

std::vector<NewAddonFile> build_new_addon_files(std::string_view name, NewAddonTemplate template_kind,
                                                std::string_view interface, bool include_tests, bool add_pkgmeta) {
    std::vector<NewAddonFile> files;
    files.push_back({fmt::format("{}.toc", name), toc_text(name, template_kind, interface)});
    const bool ace3 = template_kind == NewAddonTemplate::Ace3Addon;
    files.push_back({"Core.lua", fill_placeholders(ace3 ? kAce3Core : kEventFrameCore, name)});
    if (template_kind == NewAddonTemplate::EventsAndSlashCommand) {
        files.push_back({"Commands.lua", fill_placeholders(kSlashCommands, name)});
    }
    if (ace3) files.push_back({"Libs/README.txt", std::string(kLibsReadme)});
    if (include_tests) files.push_back({fmt::format("skv_tests/{}_tests.lua", name), fill_placeholders(kSampleTest, name)});
    if (add_pkgmeta) files.push_back({".pkgmeta", fill_placeholders(kPkgmeta, name)});
    return files;
}

Result<void, std::string> write_new_addon_files(const fs::path& folder, const std::vector<NewAddonFile>& files) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec))) {
        std::error_code listing_error;
        fs::directory_iterator listing(folder, listing_error);
        if (listing_error || listing != fs::directory_iterator()) {
            return unexpected(fmt::format("{} already exists and isn't empty", display_path(folder)));
        }
    }
    // The first failure stops the writing; what was written before it stays,
    // for the developer to see how far it got.
    for (const NewAddonFile& file : files) {
        const fs::path target = folder / path_from_utf8(file.path).make_preferred();
        if (auto folders = make_folders(target.parent_path()); !folders) return folders;
        if (auto written = write_addon_file(target, file.text); !written) return written;
    }
    return {};
}

AddonNameVerdict validate_addon_name(std::string_view name) {
    const std::string_view trimmed = unicode::trim(name);
    if (trimmed.empty()) return {};
    if (!is_ascii_letter(trimmed.front())) return {false, "Must start with a letter"};
    const bool word = std::all_of(trimmed.begin(), trimmed.end(),
                                  [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; });
    if (!word) return {false, "Letters, digits and _ only \xE2\x80\x94 it becomes the folder, .toc and global prefix"};
    if (trimmed.size() > kMaxAddonNameBytes) return {false, "Keep it under 32 characters"};
    return {true, std::nullopt};
}

}  // namespace skv
