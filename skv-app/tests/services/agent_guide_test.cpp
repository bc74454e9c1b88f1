/*
 * Checks the documents embedded for coding agents through the functions that serve them. An
 * address or path finds a document, rewrite_doc_links turns its links into addresses the reader
 * can follow, and the front matter helpers read the fields at its top. The lists of resources and
 * skills and the prompt texts are then compared with known titles, orders and endings. The tests
 * share no state, but several pin counts and positions, so adding, removing or renaming a document
 * changes expectations in more than one of them.
 */
#include "skv/app/agent/agent_guide.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "source_dir.h"

namespace skv {
namespace {

TEST(AgentGuide, FindsDocumentsByExactAddress) {
    EXPECT_EQ(find_agent_doc("skv://docs/agent/README.md"), "agent/README.md");
    EXPECT_EQ(find_agent_doc("skv://docs/agent/readme.md"), std::nullopt);
    EXPECT_EQ(find_agent_doc("agent/README.md"), std::nullopt);
    // The same total appears in the test of the resource list, where the positions depend on it
    // too.
    EXPECT_EQ(agent_docs().size(), 19u);
}

TEST(AgentGuide, RewritesLinksForAgentsAndForTheWeb) {
    const std::string skill = "agent/skills/skv-ci/SKILL.md";
    // A case holds the document's path, its text, whether the reader is on the web, and the
    // expected text. A relative link is resolved from the document's folder: from
    // agent/skills/skv-ci, ../../README.md becomes agent/README.md. A page that isn't embedded,
    // such as other/page.md, gets its web address even for agents. A link that climbs too far or
    // holds a space is left as it was.
    const std::tuple<std::string, std::string, bool, std::string> cases[] = {
        {skill, "[g](../../README.md)", false, "[g](skv://docs/agent/README.md)"},
        {skill, "[g](../../README.md)", true, "[g](../../README.md)"},
        {skill, "[n](../../../../site/content/docs/reference/noisy-stubs.md)", false, "[n](skv://docs/reference/noisy-stubs.md)"},
        {skill, "[n](../../../../site/content/docs/reference/noisy-stubs.md)", true, "[n](https://skarvel.dev/docs/reference/noisy-stubs/)"},
        {skill, "[n](../../../pages/reference/noisy-stubs.md#top)", false, "[n](skv://docs/reference/noisy-stubs.md#top)"},
        {skill, "[n](../../../pages/reference/noisy-stubs.md)", true, "[n](https://skarvel.dev/docs/reference/noisy-stubs/)"},
        {"agent/README.md", "[r](../pages/testing/running-tests.md)", false, "[r](skv://docs/testing/running-tests.md)"},
        {"testing/writing-tests.md", "[r](@/docs/testing/running-tests.md#the-json-report)", false,
         "[r](skv://docs/testing/running-tests.md#the-json-report)"},
        {"testing/writing-tests.md", "[x](@/docs/other/page.md)", false, "[x](https://skarvel.dev/docs/other/page/)"},
        {"testing/writing-tests.md", "[i](@/docs/_index.md)", false, "[i](https://skarvel.dev/docs/)"},
        {skill, "[w](https://example.com/a.md) [a](#top) [m](mailto:x@y) [s](a b.md)", false,
         "[w](https://example.com/a.md) [a](#top) [m](mailto:x@y) [s](a b.md)"},
        {skill, "[up](../../../../../../../x.md)", false, "[up](../../../../../../../x.md)"},
        {skill, "text ](../../README.md", false, "text ](skv://docs/agent/README.md"},
    };
    for (const auto& [path, text, web, expected] : cases) EXPECT_EQ(rewrite_doc_links(path, text, web), expected) << text;
}

TEST(AgentGuide, ReadsFrontMatter) {
    // After the C++ escapes the description reads "say \"hi\"" with its backslashes, so this
    // checks that quoted values are unescaped as well as unquoted.
    const FrontMatter yaml = split_front_matter("---\nname: x\ndescription: \"say \\\"hi\\\"\"\n---\nbody");
    EXPECT_EQ(yaml.body, "body");
    EXPECT_EQ(front_matter_value(yaml.matter, "description"), "say \"hi\"");
    const FrontMatter toml = split_front_matter("+++\ntitle = \"T\"\nweight = 2\n+++\n\nbody");
    EXPECT_EQ(front_matter_value(toml.matter, "title"), "T");
    EXPECT_EQ(front_matter_value(toml.matter, "nav_title"), std::nullopt);
    // Text without a fence is body from its first character.
    EXPECT_EQ(split_front_matter("no matter").body, "no matter");
}

TEST(AgentGuide, ListsTheGuideThenSkillsThenPages) {
    const auto resources = list_doc_resources();
    // One guide, six skills and twelve pages make 19, so the guide is at 0, the skills at 1 to 6
    // and the pages at 7 to 18. The ASSERT guards the indexing below.
    ASSERT_EQ(resources.size(), 19u);
    EXPECT_EQ(resources[0].uri, "skv://docs/agent/README.md");
    EXPECT_EQ(resources[0].title, "Skarvel: a guide for agents");
    EXPECT_EQ(resources[1].title, "Recipe: skv-ci");
    EXPECT_EQ(resources[6].uri, "skv://docs/agent/skills/skv-write-tests/SKILL.md");
    EXPECT_EQ(resources[7].uri, "skv://docs/reference/c-skv.md");
    EXPECT_EQ(resources[7].title, "The C_SKV API");
    EXPECT_EQ(resources[18].uri, "skv://docs/using/saved-variables.md");
    for (const GuideResource& resource : resources) EXPECT_FALSE(resource.description.empty()) << resource.uri;

    const auto skills = list_agent_skills();
    std::vector<std::string> names;
    for (const GuideSkill& skill : skills) names.push_back(skill.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ci", "explain_stub", "fix_error", "profile", "reproduce", "write_tests"}));
    // The folder keeps its prefix and hyphens while the name is write_tests; the two are not
    // interchangeable.
    EXPECT_EQ(skills[5].folder, "skv-write-tests");
}

TEST(AgentGuide, PagesReadWithTheirTitleAndEveryEmbeddedLinkResolves) {
    const auto page = agent_doc_text("reference/noisy-stubs.md", false);
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->starts_with("# Noisy stubs\n\nWhat happens when your addon calls an API SKV doesn't emulate yet.\n\nSKV"));
    for (const AgentDoc& doc : agent_docs()) {
        const std::string text = *agent_doc_text(doc.path, false);
        for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 1)) {
            // The target lies between "](" and the next ")". In "[a](b.md)" at is 2 and ")" is at
            // 8, so four characters are taken from position 4: b.md.
            const std::string target = text.substr(at + 2, text.find(')', at) - at - 2);
            if (target.find("://") == std::string::npos) continue;
            if (!target.starts_with("skv://")) continue;
            // The part after # names a place in the page, not a document, so it is cut before the
            // lookup. Without a # the find gives npos and the whole target is kept.
            EXPECT_TRUE(find_agent_doc(target.substr(0, target.find('#'))).has_value()) << doc.path << ": " << target;
        }
    }
}

// The guide and the recipes are read in the checkout as well as over the
// tool server: each relative link names a file of the checkout and becomes
// an address of the server.
TEST(AgentGuide, TheGuidesLinksWorkInTheCheckoutAndOverTheServer) {
    const std::filesystem::path docs = testing::source_dir() / "skv-app" / "agent_docs";
    for (const AgentDoc& doc : agent_docs()) {
        if (!doc.path.starts_with("agent/")) continue;
        // The source is read as it stands, because agent_doc_text would give links that are
        // already rewritten.
        const std::string text(doc.source);
        for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 1)) {
            const std::string target = text.substr(at + 2, text.find(')', at) - at - 2);
            if (target.find("://") != std::string::npos || target.starts_with('#')) continue;
            const std::string file = target.substr(0, target.find('#'));
            // Links are relative to the document's own folder, so that folder is joined in before
            // the file is looked for on disk.
            EXPECT_TRUE(std::filesystem::is_regular_file(docs / std::filesystem::path(doc.path).parent_path() / file))
                << doc.path << ": " << target;
            EXPECT_TRUE(rewrite_doc_links(doc.path, "](" + target + ")", false).starts_with("](skv://docs/"))
                << doc.path << ": " << target;
        }
    }
}

TEST(AgentGuide, SkillPromptAndRules) {
    const GuideSkill skill = list_agent_skills()[0];
    // A request of blanks counts as none, so the prompt ends with the recipe's closing note and
    // not with a request section.
    const std::string plain = skill_prompt_text(skill, "   ");
    EXPECT_FALSE(plain.starts_with("---"));
    EXPECT_NE(plain.find("(skv://docs/agent/README.md)"), std::string::npos);
    EXPECT_TRUE(plain.ends_with("has the rules this recipe follows.)"));
    EXPECT_TRUE(skill_prompt_text(skill, "  set up CI ").ends_with("\n\nThe user's request:\n\nset up CI"));

    const std::string rules = agent_rules_text();
    EXPECT_TRUE(rules.starts_with("## The rules\n\n1. Write only inside the workspace."));
    EXPECT_NE(rules.find("6. Never weaken a test"), std::string::npos);
    // The rules are one section of a longer text; finding this heading would mean that the cut ran
    // on too far.
    EXPECT_EQ(rules.find("## Running"), std::string::npos);
}

}  // namespace
}  // namespace skv
