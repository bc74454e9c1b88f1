/*
 * Decides what the user is told and asked about the companion addon, and passes the answers on to
 * the companion manager. The questions read the stored permission and the manager's state; the
 * actions build a fresh context from the App and change app.companion.manager. Consent comes
 * first: companion_attention stays empty until the permission question has an answer.
 */
#include "skv/app/model/companion_actions.h"

#include "skv/app/model/app.h"
#include "skv/casc/client_install.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

using Kind = CompanionInstallStatus::Kind;

// A stored permission with version 0 counts as no answer, just like an absent one.
bool answered(const std::optional<Permission>& permission) { return permission && permission->version != 0; }

// A failed sync is listed in either mode. While managing, just the three kinds that stay in the
// way of managing are listed; otherwise every kind is, apart from UpToDate and NotInstalled.
bool listed(const ClientCompanionState& client, bool managing) {
    if (client.sync_error) return true;
    const Kind kind = client.report.status.kind;
    if (managing) return kind == Kind::NewerThanApp || kind == Kind::NotOurs || kind == Kind::Unmanageable;
    return kind != Kind::UpToDate && kind != Kind::NotInstalled;
}

// The card names a client's state alone ("Can't be managed"); the Settings
// section it points to gives the reason.
std::string attention_line(const ClientCompanionState& client) {
    if (!client.sync_error && client.report.status.kind == Kind::Unmanageable)
        return client_display_name(client.key) + ": " + companion_status_text(client.report.status);
    return format_client_companion_status(client);
}

}  // namespace

CompanionManagerContext companion_manager_context(App& app) {
    return {app.prefs.companion_permission, app.data_dir, path_from_utf8(app.chosen_install_path), app.dev_log};
}

bool companion_consent_due(const App& app) {
    // The question waits while a mount job is held and can come due once poll_mount has dropped
    // it.
    return !answered(app.prefs.companion_permission) && !app.install.mount_job.has_value();
}

std::vector<std::string> companion_consent_clients(const App& app) {
    std::vector<std::string> keys;
    for (const auto& [key, folder] : find_installed_clients(install_root_of(path_from_utf8(app.chosen_install_path)))) {
        keys.push_back(key);
    }
    return keys;
}

std::optional<CompanionAttention> companion_attention(const CompanionManagerState& manager,
                                                      const std::optional<Permission>& permission) {
    if (manager.prompt_dismissed || !answered(permission)) return std::nullopt;
    CompanionAttention attention;
    attention.managing = permission->granted;
    for (const ClientCompanionState& client : manager.clients) {
        if (!listed(client, attention.managing)) continue;
        attention.lines.push_back(attention_line(client));
        // An Unmanageable client gets a line but no fix. If all listed clients are of that kind,
        // lines is filled and fixable stays empty, which leads to the last explanation below.
        if (client.report.status.kind != Kind::Unmanageable) attention.fixable.push_back(client.key);
    }
    // No listed client means no card at all, so a returned attention has at least one line.
    if (attention.lines.empty()) return std::nullopt;
    if (!attention.managing) {
        attention.explanation = "SKV can update it once you allow it to manage the companion.";
    } else if (!attention.fixable.empty()) {
        attention.explanation = "Fix puts SKV's copy in its place and keeps the old one in SKV's backups.";
    } else {
        attention.explanation = "Settings > Companion addon says why.";
    }
    return attention;
}

void answer_companion_consent(App& app, bool granted) {
    CompanionManagerContext context = companion_manager_context(app);
    set_companion_managed(app.companion.manager, context, granted);
}

void fix_companion_clients(App& app, const std::vector<std::string>& keys) {
    CompanionManagerContext context = companion_manager_context(app);
    // One context serves all the keys, and they are handled in the order given.
    for (const std::string& key : keys) install_companion_in_client(app.companion.manager, context, key);
}

void dismiss_companion_prompt(App& app) { app.companion.manager.prompt_dismissed = true; }

void show_companion_notice(App& app, const std::string& text) {
    push_dev_log(app, kEngineLine, text);
    app.companion.manager.notice = text;
}

void ask_to_stop_managing_companion(App& app) { app.companion.manager.stop_question_open = true; }

void cancel_stop_managing_companion(App& app) { app.companion.manager.stop_question_open = false; }

void stop_companion_management(App& app, bool remove_copies) {
    if (!remove_copies) {
        // Keeping the copies is the same as answering the consent question with no. Just the other
        // path, below, goes through stop_managing_companion.
        answer_companion_consent(app, false);
        return;
    }
    CompanionManagerContext context = companion_manager_context(app);
    stop_managing_companion(app.companion.manager, context);
}

}  // namespace skv
