#pragma once
// The companion addon's questions on the App: the consent asked once before
// anything is written into the game's folders, the prompt that comes up
// when a client's copy needs the developer, and the answers to both. The
// prompts and the Settings section draw from these and act through them.

#include <optional>
#include <string>
#include <vector>

#include "skv/app/companion/companion_install.h"

namespace skv {

struct App;

// The manager over the App: the settings' permission, the data folder, the
// chosen install path and the dev log.
CompanionManagerContext companion_manager_context(App& app);

// The consent is asked while the permission is unanswered (absent or of
// version 0), and waits for a running install mount.
bool companion_consent_due(const App& app);

// The keys of the clients under the chosen install's root, in client order;
// the consent names these (all five when there is none).
std::vector<std::string> companion_consent_clients(const App& app);

// What the attention prompt says and offers.
struct CompanionAttention {
    bool managing = false;
    // One line per listed client.
    std::vector<std::string> lines;
    // The listed clients Fix would put this build's copy into, in list
    // order; Fix is offered only while managing.
    std::vector<std::string> fixable;
    std::string explanation;
};

// The prompt's content, or none when it was closed, the permission is
// unanswered, or no client needs the developer: while managing, a copy it
// won't replace unasked or can't manage; while not managing, any copy but
// an up-to-date one. A client whose last sync failed is always listed.
std::optional<CompanionAttention> companion_attention(const CompanionManagerState& manager,
                                                      const std::optional<Permission>& permission);

// Records the answer and syncs every client by it.
void answer_companion_consent(App& app, bool granted);

// Puts this build's copy into each client, backing up a copy that isn't
// this build's first.
void fix_companion_clients(App& app, const std::vector<std::string>& keys);

// Keeps the attention prompt away until the program ends or the permission
// is answered again.
void dismiss_companion_prompt(App& app);

// Logs the text and shows it as the Settings section's notice.
void show_companion_notice(App& app, const std::string& text);

// Stopping asks first whether to remove the copies or leave them.
void ask_to_stop_managing_companion(App& app);
void cancel_stop_managing_companion(App& app);

// Stops managing the companion: removing every client's copy (kept in the
// backups), or leaving the copies where they are by answering the consent
// with no.
void stop_companion_management(App& app, bool remove_copies);

}  // namespace skv
