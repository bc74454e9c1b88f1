#include "skv/app/agent/provider_keys.h"

#include "skv/core/unicode_text.h"

namespace skv {

std::optional<std::string_view> provider_secret_name(KeyProvider provider) {
    switch (provider) {
    case KeyProvider::AnthropicApi: return "claude-code/anthropic-api-key";
    case KeyProvider::AmazonBedrock: return "claude-code/bedrock-api-key";
    case KeyProvider::GoogleVertexAi: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string_view> provider_id(KeyProvider provider) {
    switch (provider) {
    case KeyProvider::AnthropicApi: return "anthropic";
    case KeyProvider::AmazonBedrock: return "bedrock";
    case KeyProvider::GoogleVertexAi: return std::nullopt;
    }
    return std::nullopt;
}

std::string_view provider_label(KeyProvider provider) {
    switch (provider) {
    case KeyProvider::AnthropicApi: return "Anthropic API";
    case KeyProvider::AmazonBedrock: return "Amazon Bedrock";
    case KeyProvider::GoogleVertexAi: return "Google Vertex AI";
    }
    return "Anthropic API";
}

KeyProvider key_provider_from_setting(std::string_view value) {
    if (value == "bedrock") return KeyProvider::AmazonBedrock;
    if (value == "vertex") return KeyProvider::GoogleVertexAi;
    return KeyProvider::AnthropicApi;
}

std::string_view key_provider_setting(KeyProvider provider) {
    switch (provider) {
    case KeyProvider::AnthropicApi: return "";
    case KeyProvider::AmazonBedrock: return "bedrock";
    case KeyProvider::GoogleVertexAi: return "vertex";
    }
    return "";
}

std::vector<std::string> load_agent_keys(AgentState& state) {
    std::vector<std::string> lines;
    state.saved_key_providers.clear();
    if (!state.secret_store) return lines;
    for (const KeyProvider provider : {KeyProvider::AnthropicApi, KeyProvider::AmazonBedrock}) {
        auto secret = state.secret_store->read(*provider_secret_name(provider));
        if (!secret)
            lines.push_back("SKV couldn't read the saved " + std::string(provider_label(provider)) + " key: " + secret.error());
        else if (*secret)
            state.saved_key_providers.insert(std::string(*provider_id(provider)));
    }
    return lines;
}

Result<void, std::string> save_provider_key(AgentState& state, KeyProvider provider, std::string_view typed) {
    const auto name = provider_secret_name(provider);
    if (!name) return unexpected(std::string("this provider doesn't use a key"));
    const std::string_view key = unicode::trim(typed);
    if (key.empty()) return unexpected(std::string("the key is empty"));
    for (std::size_t i = 0; i < key.size(); i = unicode::next_char_offset(key, i)) {
        const std::string_view one = key.substr(i, unicode::next_char_offset(key, i) - i);
        if (unicode::trim(one).empty()) return unexpected(std::string("a key has no spaces or line breaks"));
    }
    if (!state.secret_store) return unexpected(std::string("there is no secret store"));
    auto written = state.secret_store->write(*name, key);
    if (!written) return unexpected(written.error());
    state.saved_key_providers.insert(std::string(*provider_id(provider)));
    if (state.use_api_key && provider == state.key_provider) end_claude_session(state, "The key changed.");
    return {};
}

Result<void, std::string> remove_provider_key(AgentState& state, KeyProvider provider) {
    const auto name = provider_secret_name(provider);
    if (!name) return unexpected(std::string("this provider doesn't use a key"));
    if (!state.secret_store) return unexpected(std::string("there is no secret store"));
    auto removed = state.secret_store->remove(*name);
    if (!removed) return unexpected(removed.error());
    state.saved_key_providers.erase(std::string(*provider_id(provider)));
    if (state.use_api_key && provider == state.key_provider) end_claude_session(state, "The key was removed.");
    return {};
}

void apply_provider_settings(AgentState& state, KeyProvider provider, std::string_view bedrock_region,
                             std::string_view vertex_region, std::string_view vertex_project) {
    if (provider == state.key_provider && bedrock_region == state.bedrock_region &&
        vertex_region == state.vertex_region && vertex_project == state.vertex_project)
        return;
    state.key_provider = provider;
    state.bedrock_region = bedrock_region;
    state.vertex_region = vertex_region;
    state.vertex_project = vertex_project;
    if (state.use_api_key) end_claude_session(state, "The API key settings changed.");
}

std::vector<std::string> collect_stored_api_keys(const AgentState& state) {
    std::vector<std::string> keys;
    if (!state.secret_store) return keys;
    for (const KeyProvider provider : {KeyProvider::AnthropicApi, KeyProvider::AmazonBedrock}) {
        auto secret = state.secret_store->read(*provider_secret_name(provider));
        if (secret && *secret) keys.push_back(**secret);
    }
    return keys;
}

}  // namespace skv
