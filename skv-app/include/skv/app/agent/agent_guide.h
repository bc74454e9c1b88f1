#pragma once
// Skarvel's guide for coding agents: the guide, six recipes and the user
// pages they link to, carried inside the program. The tool server serves
// them as resources and prompts; the Claude Code plug-in writes them out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

struct AgentDoc {
    std::string_view path;
    std::string_view source;
};

struct GuideResource {
    std::string uri;
    std::string title;
    std::string description;
};

struct GuideSkill {
    std::string name;
    std::string description;
    std::string folder;
    std::string path;
};

struct FrontMatter {
    std::string_view matter;
    std::string_view body;
};

inline constexpr std::string_view kSiteDocsUrl = "https://skarvel.dev/docs/";
inline constexpr std::string_view kDocsUriPrefix = "skv://docs/";

// The 19 documents in their table order.
const std::vector<AgentDoc>& agent_docs();
std::optional<std::string_view> agent_doc_source(std::string_view path);
// The path that a "skv://docs/{path}" address names.
std::optional<std::string> find_agent_doc(std::string_view uri);
std::optional<std::string> agent_doc_text(std::string_view path, bool web_links);
std::vector<GuideResource> list_doc_resources();
std::vector<GuideSkill> list_agent_skills();
std::string skill_prompt_text(const GuideSkill& skill, std::optional<std::string_view> request);
std::string agent_rules_text();

FrontMatter split_front_matter(std::string_view text);
std::optional<std::string> front_matter_value(std::string_view matter, std::string_view key);
std::string rewrite_doc_links(std::string_view doc_path, std::string_view text, bool web_links);

}  // namespace skv
