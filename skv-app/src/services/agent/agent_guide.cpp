/*
 * Serves the documents built into the program to coding agents: as a list of resources, as recipes
 * to follow, and as a section of rules to quote. The documents come from the table in agent_docs
 * and are looked up by path. In agent_doc_text, a page has its front matter turned into a heading
 * and a description, while documents under agent/ keep theirs. Links are rewritten on the way out
 * to resource addresses or to the documentation site, because relative ones only work among the
 * folders they were written in.
 */
#include "skv/app/agent/agent_guide.h"

#include <algorithm>

#include "skv/core/unicode_text.h"

namespace skv {

namespace agent_doc_files {
// Without extern, a const at namespace scope would be a new definition private to this source
// file.
extern const std::string_view kAgentDoc0, kAgentDoc1, kAgentDoc2, kAgentDoc3, kAgentDoc4, kAgentDoc5, kAgentDoc6,
    kAgentDoc7, kAgentDoc8, kAgentDoc9, kAgentDoc10, kAgentDoc11, kAgentDoc12, kAgentDoc13, kAgentDoc14, kAgentDoc15,
    kAgentDoc16, kAgentDoc17, kAgentDoc18;
}

namespace {

constexpr std::string_view kGuidePath = "agent/README.md";
constexpr std::string_view kGuideTitle = "Skarvel: a guide for agents";
constexpr std::string_view kGuideDescription =
    "What SKV is, where things go, the rules, and how to run the addon's tests. Read it first.";

std::string_view without_leading_line_feeds(std::string_view text) {
    while (text.starts_with('\n')) text.remove_prefix(1);
    return text;
}

// The document a link target names, as a path of the table's form, or none.
std::optional<std::string> linked_doc_path(std::string_view doc_path, std::string_view target) {
    std::string repository_path;
    if (target.starts_with("@/docs/")) {
        repository_path = "site/content/docs/" + std::string(target.substr(7));
    } else {
        std::vector<std::string> parts;
        // Rebuilds where the document sits in the repository, because relative links are written
        // against that place. From testing/running-tests.md, ../reference/c-skv.md becomes
        // site/content/docs/reference/c-skv.md, and the prefix is cut again below to give
        // reference/c-skv.md.
        const std::string base = doc_path.starts_with("agent/") ? "docs/agent/" + std::string(doc_path.substr(6))
                                                                : "site/content/docs/" + std::string(doc_path);
        for (std::size_t start = 0; start <= base.size();) {
            std::size_t end = base.find('/', start);
            if (end == std::string::npos) end = base.size();
            parts.push_back(base.substr(start, end - start));
            start = end + 1;
        }
        // Drops the document's own file name, leaving its folder as the start.
        parts.pop_back();
        for (std::size_t start = 0; start <= target.size();) {
            std::size_t end = target.find('/', start);
            if (end == std::string_view::npos) end = target.size();
            const std::string_view part = target.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                // More .. than there are folders leads out of the repository, so no document is
                // named.
                if (parts.empty()) return std::nullopt;
                parts.pop_back();
            } else {
                parts.emplace_back(part);
            }
        }
        for (const std::string& part : parts) repository_path += (repository_path.empty() ? "" : "/") + part;
    }
    // The numbers are the lengths of the prefixes: 11 for docs/agent/ and 18 for
    // site/content/docs/.
    if (repository_path.starts_with("docs/agent/")) return "agent/" + repository_path.substr(11);
    if (repository_path.starts_with("site/content/docs/")) return repository_path.substr(18);
    // This checkout keeps the pages beside the guide's folder
    // (agent_docs/pages/ beside agent_docs/agent/), and the guide links to
    // them there, so that its links work when it is read in the checkout.
    if (repository_path.starts_with("docs/pages/")) return repository_path.substr(11);
    return std::nullopt;
}

std::string rewrite_target(std::string_view doc_path, std::string_view target, bool web_links) {
    // Full addresses, links within the page and mail links stay as they are, and so does a target
    // with a space, such as one followed by a title.
    if (target.find("://") != std::string_view::npos || target.starts_with('#') || target.starts_with("mailto:") ||
        target.find(' ') != std::string_view::npos)
        return std::string(target);
    // The anchor is set aside for the lookup, as table paths have none, and put back on whichever
    // link results.
    std::string_view anchor;
    if (const std::size_t hash = target.find('#'); hash != std::string_view::npos) {
        anchor = target.substr(hash);
        target = target.substr(0, hash);
    }
    const std::optional<std::string> path = linked_doc_path(doc_path, target);
    if (!path) return std::string(target) + std::string(anchor);
    // Even with web_links off, a page that isn't in the table goes on to get a site address.
    if (!web_links && agent_doc_source(*path)) return std::string(kDocsUriPrefix) + *path + std::string(anchor);
    // A document under agent/ isn't given a site address, so its link stays as written.
    if (path->starts_with("agent/")) return std::string(target) + std::string(anchor);
    std::string page = *path;
    // testing/writing-tests.md becomes testing/writing-tests/, testing/_index.md becomes testing/,
    // and a top-level _index.md leaves nothing, which gives the address of the docs themselves.
    if (page.ends_with(".md")) page.resize(page.size() - 3);
    if (page.ends_with("_index")) page.resize(page.size() - 6);
    while (page.ends_with('/')) page.pop_back();
    if (page.empty()) return std::string(kSiteDocsUrl) + std::string(anchor);
    return std::string(kSiteDocsUrl) + page + "/" + std::string(anchor);
}

}  // namespace

const std::vector<AgentDoc>& agent_docs() {
    using namespace agent_doc_files;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A new document needs a row here and a declaration above.
    static const std::vector<AgentDoc> docs = {
        {"agent/README.md", kAgentDoc0},
        {"agent/skills/skv-ci/SKILL.md", kAgentDoc1},
        {"agent/skills/skv-explain-stub/SKILL.md", kAgentDoc2},
        {"agent/skills/skv-fix-error/SKILL.md", kAgentDoc3},
        {"agent/skills/skv-profile/SKILL.md", kAgentDoc4},
        {"agent/skills/skv-reproduce/SKILL.md", kAgentDoc5},
        {"agent/skills/skv-write-tests/SKILL.md", kAgentDoc6},
        {"reference/c-skv.md", kAgentDoc7},
        {"reference/command-line.md", kAgentDoc8},
        {"reference/noisy-stubs.md", kAgentDoc9},
        {"testing/github-actions.md", kAgentDoc10},
        {"testing/packaging.md", kAgentDoc11},
        {"testing/running-tests.md", kAgentDoc12},
        {"testing/writing-tests.md", kAgentDoc13},
        {"using/blizzard-ui.md", kAgentDoc14},
        {"using/coding-agents.md", kAgentDoc15},
        {"using/dev-log.md", kAgentDoc16},
        {"using/reporting-a-problem.md", kAgentDoc17},
        {"using/saved-variables.md", kAgentDoc18},
    };
    return docs;
}

std::optional<std::string_view> agent_doc_source(std::string_view path) {
    for (const AgentDoc& doc : agent_docs())
        if (doc.path == path) return doc.source;
    return std::nullopt;
}

// The rest of the address must equal a table path exactly, so one with an anchor finds nothing.
std::optional<std::string> find_agent_doc(std::string_view uri) {
    if (!uri.starts_with(kDocsUriPrefix)) return std::nullopt;
    const std::string_view path = uri.substr(kDocsUriPrefix.size());
    if (!agent_doc_source(path)) return std::nullopt;
    return std::string(path);
}

// Both parts are views into text, which must outlive them. Without a closing fence the whole text
// is the body.
FrontMatter split_front_matter(std::string_view text) {
    for (const std::string_view fence : {std::string_view("---"), std::string_view("+++")}) {
        const std::string opening = std::string(fence) + "\n";
        if (!text.starts_with(opening)) continue;
        const std::string closing = "\n" + std::string(fence) + "\n";
        // Starts at the line feed that ends the opening fence, so that an empty block is found
        // too: the match is then at 3, and end + 1 equals the opening's size of 4, which gives a
        // length of 0.
        const std::size_t end = text.find(closing, opening.size() - 1);
        if (end == std::string_view::npos) continue;
        return {text.substr(opening.size(), end + 1 > opening.size() ? end + 1 - opening.size() : 0),
                text.substr(end + closing.size())};
    }
    return {{}, text};
}

// Reads key = value and key: value alike, from the first line that begins with the key. A key with
// nothing after its sign gives an empty string, not none.
std::optional<std::string> front_matter_value(std::string_view matter, std::string_view key) {
    std::size_t start = 0;
    while (start < matter.size()) {
        std::size_t end = matter.find('\n', start);
        if (end == std::string_view::npos) end = matter.size();
        const std::string_view line = matter.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(key)) continue;
        const std::string_view rest = unicode::trim_start(line.substr(key.size()));
        // Passes over a longer key with the same beginning, such as title_long when title is
        // wanted.
        if (rest.empty() || (rest.front() != '=' && rest.front() != ':')) continue;
        std::string value(unicode::trim(rest.substr(1)));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value.pop_back();
            value.erase(value.begin());
        }
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Drops the backslash before a quote and keeps other backslashes: a \"b\" becomes a
            // "b".
            if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '"') continue;
            unescaped.push_back(value[i]);
        }
        return unescaped;
    }
    return std::nullopt;
}

// Scans for ]( without parsing Markdown. copied marks how far text has gone into out; it stops at
// the closing bracket, which the next append carries over.
std::string rewrite_doc_links(std::string_view doc_path, std::string_view text, bool web_links) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t open = text.find("]("); open != std::string_view::npos; open = text.find("](", copied)) {
        const std::size_t target_start = open + 2;
        std::size_t close = text.find(')', target_start);
        // An unclosed link takes the rest of the text as its target.
        if (close == std::string_view::npos) close = text.size();
        out.append(text.substr(copied, target_start - copied));
        out += rewrite_target(doc_path, text.substr(target_start, close - target_start), web_links);
        copied = close;
        if (copied >= text.size()) break;
    }
    if (copied < text.size()) out.append(text.substr(copied));
    return out;
}

std::optional<std::string> agent_doc_text(std::string_view path, bool web_links) {
    const auto source = agent_doc_source(path);
    if (!source) return std::nullopt;
    std::string text;
    if (path.starts_with("agent/")) {
        text = *source;
    } else {
        const FrontMatter parts = split_front_matter(*source);
        if (auto title = front_matter_value(parts.matter, "title")) text += "# " + *title + "\n\n";
        if (auto description = front_matter_value(parts.matter, "description")) text += *description + "\n\n";
        text += without_leading_line_feeds(parts.body);
    }
    return rewrite_doc_links(path, text, web_links);
}

std::vector<GuideResource> list_doc_resources() {
    std::vector<GuideResource> resources;
    for (const AgentDoc& doc : agent_docs()) {
        GuideResource entry;
        entry.uri = std::string(kDocsUriPrefix) + std::string(doc.path);
        const FrontMatter parts = split_front_matter(doc.source);
        // Has to be tested before the agent/ case below, which matches this path too.
        if (doc.path == kGuidePath) {
            entry.title = kGuideTitle;
            entry.description = kGuideDescription;
        } else if (doc.path.starts_with("agent/skills/") && doc.path.ends_with("/SKILL.md")) {
            // 13 is the length of agent/skills/ and 9 that of /SKILL.md: the 28 characters of
            // agent/skills/skv-ci/SKILL.md leave 6, skv-ci.
            const std::string_view folder = doc.path.substr(13, doc.path.size() - 13 - 9);
            entry.title = "Recipe: " + std::string(folder);
            entry.description = front_matter_value(parts.matter, "description").value_or("");
        } else if (doc.path.starts_with("agent/")) {
            entry.title = doc.path;
        } else {
            entry.title = front_matter_value(parts.matter, "title").value_or(std::string(doc.path));
            entry.description = front_matter_value(parts.matter, "description").value_or("");
        }
        resources.push_back(std::move(entry));
    }
    // Puts the guide first, then the rest of agent/, then the pages, each group in address order.
    auto rank = [](const std::string& uri) {
        if (uri == std::string(kDocsUriPrefix) + std::string(kGuidePath)) return 0;
        return uri.starts_with(std::string(kDocsUriPrefix) + "agent/") ? 1 : 2;
    };
    std::stable_sort(resources.begin(), resources.end(), [&](const GuideResource& a, const GuideResource& b) {
        return rank(a.uri) != rank(b.uri) ? rank(a.uri) < rank(b.uri) : a.uri < b.uri;
    });
    return resources;
}

std::vector<GuideSkill> list_agent_skills() {
    std::vector<GuideSkill> skills;
    for (const AgentDoc& doc : agent_docs()) {
        if (!doc.path.starts_with("agent/skills/") || !doc.path.ends_with("/SKILL.md")) continue;
        // The prefix and suffix can share a slash, as in agent/skills/SKILL.md with its 21
        // characters, and the unsigned subtraction below would then wrap round.
        if (doc.path.size() <= 13 + 9) continue;
        const std::string folder(doc.path.substr(13, doc.path.size() - 13 - 9));
        if (folder.find('/') != std::string::npos) continue;
        // skv-write-tests becomes write_tests, while folder keeps the full name.
        std::string name = folder;
        while (name.starts_with("skv-")) name.erase(0, 4);
        std::replace(name.begin(), name.end(), '-', '_');
        skills.push_back(GuideSkill{std::move(name),
                                    front_matter_value(split_front_matter(doc.source).matter, "description").value_or(""),
                                    folder, std::string(doc.path)});
    }
    return skills;
}

std::string skill_prompt_text(const GuideSkill& skill, std::optional<std::string_view> request) {
    // A path that isn't in the table leaves just the note below and the request.
    const auto source = agent_doc_source(skill.path);
    std::string text = source ? rewrite_doc_links(skill.path, without_leading_line_feeds(split_front_matter(*source).body), false)
                              : std::string();
    text += "\n\n(Links starting with `" + std::string(kDocsUriPrefix) +
            "` are resources of SKV's MCP server. The guide, `" + std::string(kDocsUriPrefix) +
            std::string(kGuidePath) + "`, has the rules this recipe follows.)";
    if (request) {
        const std::string_view trimmed = unicode::trim(*request);
        if (!trimmed.empty()) text += "\n\nThe user's request:\n\n" + std::string(trimmed);
    }
    return text;
}

std::string agent_rules_text() {
    // Relies on agent_docs having a row for kGuidePath.
    const std::string_view guide = *agent_doc_source(kGuidePath);
    std::size_t start = guide.find("## The rules\n");
    // Without that exact heading the caller gets an empty string, so renaming it in the guide
    // means changing it here.
    if (start == std::string_view::npos) return std::string();
    std::size_t end = guide.size();
    for (std::size_t line = guide.find('\n', start); line != std::string_view::npos; line = guide.find('\n', line + 1)) {
        // A ### heading doesn't match, so subsections stay part of the rules.
        if (guide.substr(line + 1).starts_with("## ")) {
            end = line + 1;
            break;
        }
    }
    return rewrite_doc_links(kGuidePath, unicode::trim(guide.substr(start, end - start)), false);
}

}  // namespace skv
