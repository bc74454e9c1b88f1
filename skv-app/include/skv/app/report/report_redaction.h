#pragma once
// Redaction of the texts that go into a problem report: the Windows user's
// profile folder, the account, realm and character folders of the game's
// WTF paths, BattleTags, and a list of names (account, realms, characters)
// with their placeholders.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

struct Redaction {
    std::string name;         // at least 2 characters, trimmed
    std::string placeholder;  // "<account>", "<realm>", "<character>", ...
    bool operator==(const Redaction&) const = default;
};

// Adds the trimmed name unless it is shorter than 2 characters or already
// listed (ASCII case ignored; the first placeholder wins); a name with
// spaces is also added without them. Keeps the list longest name first.
void add_redaction(std::vector<Redaction>& list, std::string_view name, std::string_view placeholder);

// Adds the account, realm and character folder names found under
// WTF/Account in the client folder; unreadable folders add nothing.
void add_wtf_redactions(std::vector<Redaction>& list, const std::filesystem::path& client_folder);

// The text with the profile folder, account paths, BattleTags and listed
// names replaced. Never fails.
std::string redact_report_text(std::string_view text, const std::vector<Redaction>& list);

}  // namespace skv
