// One step of the keyring's round trip, each in a process of its own: the
// window's start-up in a data folder, then either saving the Anthropic API
// key as Settings does or reading back what the start-up found. The
// keyring test runs it twice on one Secret Service, so a key read back
// came through a restart.
//
// Usage: skv-keyring-step <data folder> save <key> | read
// Prints "store keyring" or "store memory", the start-up's dev-log lines as
// "log <text>", then "saved", or "found <key>" or "found none", or
// "failed <reason>". Ends with status 0 unless the arguments are wrong.

#include <cstdio>
#include <string>
#include <string_view>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/provider_keys.h"
#include "frame_loop/window_startup.h"
#include "skv/app/model/app.h"
#include "skv/app/settings/secret_store.h"

int main(int argc, char** argv) {
    using namespace skv;
    const std::string_view step = argc >= 3 ? argv[2] : "";
    if (!((step == "save" && argc == 4) || (step == "read" && argc == 3))) {
        std::fprintf(stderr, "usage: skv-keyring-step <data folder> save <key> | read\n");
        return 2;
    }
    std::unique_ptr<App> app = create_app_in(CreationContext{}, argv[1]);
    AgentState& agent = *app->agent;
    const bool keyring = dynamic_cast<CredentialManagerStore*>(agent.secret_store.get()) != nullptr;
    std::printf("store %s\n", keyring ? "keyring" : "memory");
    for (const DevLogEntry& entry : app->dev_log.entries) std::printf("log %s\n", entry.text.c_str());

    if (step == "save") {
        auto saved = save_provider_key(agent, KeyProvider::AnthropicApi, argv[3]);
        if (saved)
            std::printf("saved\n");
        else
            std::printf("failed %s\n", saved.error().c_str());
        return 0;
    }
    if (!agent.saved_key_providers.contains("anthropic")) {
        std::printf("found none\n");
        return 0;
    }
    auto read = agent.secret_store->read(*provider_secret_name(KeyProvider::AnthropicApi));
    if (!read)
        std::printf("failed %s\n", read.error().c_str());
    else
        std::printf("found %s\n", read->value_or("none").c_str());
    return 0;
}
