#include "skv/addon_loader/load_plan.h"

#include <gtest/gtest.h>
#include <time.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>

#include "fake_install.h"
#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using testing::FakeInstall;
using testing::TempFolder;

// Writes <name>/<name>.toc with the lines and reads it into an entry.
AddonEntry disk_entry(const TempFolder& root, const std::string& name, const std::string& toc_lines,
                      AddonOrigin origin = AddonOrigin::Installed) {
    fs::path toc = root.write(name + "/" + name + ".toc", "## Interface: 110200\n" + toc_lines);
    auto read = read_addon_toc(toc, GameType::Mainline);
    EXPECT_TRUE(read);
    AddonEntry entry;
    static_cast<AddonToc&>(entry) = std::move(*read);
    entry.origin = origin;
    entry.enabled = true;
    return entry;
}

// Each step as "lua <file>" or "xml <file> <tags>".
std::vector<std::string> describe(const AddonLoadPlan& plan) {
    std::vector<std::string> steps;
    for (const LoadStep& step : plan.steps) {
        if (step.kind == LoadStep::Kind::Lua) {
            steps.push_back("lua " + step.file);
            continue;
        }
        std::string tags;
        for (const XmlElement& element : step.elements) tags += (tags.empty() ? "" : ",") + element.tag;
        steps.push_back("xml " + step.file + " " + tags);
    }
    return steps;
}

// The processor time the calling thread has used.
std::chrono::milliseconds plan_thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::milliseconds(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

AddonLoadPlan plan_of(const AddonEntry& entry) {
    auto plan = build_load_plan(entry, nullptr);
    EXPECT_TRUE(plan);
    return plan.value_or(AddonLoadPlan{});
}

TEST(LoadPlan, ScriptsSplitTheRootsChildrenIntoSteps) {
    TempFolder root;
    root.write("MyAddon/Main.xml",
               "<Ui>\n<Frame name=\"A\"/>\n<Script file=\"a.lua\"/>\n<Frame name=\"B\">"
               "<Scripts><Script>nested()</Script></Scripts></Frame>\n<Frame name=\"C\"/>\n"
               "<Script>  \n </Script>\n<Include/>\n</Ui>");
    root.write("MyAddon/a.lua", "print(1)");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Main.xml\n"));
    EXPECT_EQ(describe(plan), (std::vector<std::string>{"xml MyAddon/Main.xml Frame", "lua MyAddon/a.lua",
                                                        "xml MyAddon/Main.xml Frame,Frame"}));
    EXPECT_EQ(plan.steps[1].code, "print(1)");
    EXPECT_TRUE(plan.errors.empty());
    EXPECT_TRUE(plan.missing.empty());
    EXPECT_EQ(plan.addon, "MyAddon");
}

TEST(LoadPlan, ScriptBodiesKeepTheirXmlLineNumbers) {
    TempFolder root;
    std::string xml = "<Ui>";
    xml.append(38, '\n');
    xml += "<Script file=\"first.lua\">  body()\n</Script></Ui>";
    root.write("MyAddon/Main.xml", xml);
    root.write("MyAddon/first.lua", "first()");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Main.xml\n"));
    ASSERT_EQ(describe(plan), (std::vector<std::string>{"lua MyAddon/first.lua", "lua MyAddon/Main.xml"}));
    EXPECT_EQ(plan.steps[1].code, std::string(38, '\n') + "  body()\n");
}

// An element as "tag name" with its children in brackets.
std::string element_outline(const XmlElement& element) {
    std::string outline = element.tag;
    for (const auto& [name, value] : element.attributes) {
        if (name == "name") outline += " " + value;
    }
    for (const XmlElement& child : element.children) outline += "[" + element_outline(child) + "]";
    return outline;
}

// A .toc and XML files in Latin-1 are read as the game reads them, turned
// into UTF-8 (a file line then names the file as its folder shows it); a
// UTF-8 file is read as it is, and a .lua file is compiled from its bytes.
TEST(LoadPlan, ReadsLatin1TocAndXmlAsUtf8AndLuaAsItsBytes) {
    struct Case {
        std::string toc_lines;
        std::vector<std::pair<std::string, std::string>> files;
        std::string title;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"## Title: Caf\xE9 \xABNew\xBB\n", {}, "Caf\xC3\xA9 \xC2\xABNew\xC2\xBB", {}},
        {"Caf\xE9.lua\n", {{"Caf\xC3\xA9.lua", "x = 1"}}, "MyAddon", {"MyAddon/Caf\xC3\xA9.lua: x = 1"}},
        {"Main.xml\n",
         {{"Main.xml", "<Ui>\n  <Frame name=\"Caf\xE9\"/>\n</Ui>"}},
         "MyAddon",
         {"MyAddon/Main.xml: Frame Caf\xC3\xA9"}},
        {"Main.xml\n",
         {{"Main.xml", "<Ui><Frame name=\"Caf\xC3\xA9\"/></Ui>"}},
         "MyAddon",
         {"MyAddon/Main.xml: Frame Caf\xC3\xA9"}},
        {"",
         {{"Bindings.xml", "<Bindings><Binding name=\"CAF\xC9\">x()</Binding></Bindings>"}},
         "MyAddon",
         {"MyAddon/Bindings.xml: Bindings[Binding CAF\xC3\x89]"}},
        {"Latin.lua\n",
         {{"Latin.lua", "local s = \"caf\xE9\" -- \xE9t\xE9\n"}},
         "MyAddon",
         {"MyAddon/Latin.lua: local s = \"caf\xE9\" -- \xE9t\xE9\n"}},
    };
    for (const Case& c : cases) {
        TempFolder root;
        for (const auto& [name, contents] : c.files) root.write("MyAddon/" + name, contents);
        const AddonEntry entry = disk_entry(root, "MyAddon", c.toc_lines);
        const AddonLoadPlan plan = plan_of(entry);
        std::vector<std::string> steps;
        for (const LoadStep& step : plan.steps) {
            std::string seen = step.file + ": ";
            if (step.kind == LoadStep::Kind::Lua) seen += step.code;
            for (const XmlElement& element : step.elements) seen += element_outline(element);
            steps.push_back(std::move(seen));
        }
        EXPECT_EQ(entry.title, c.title) << c.toc_lines;
        EXPECT_EQ(steps, c.steps) << c.toc_lines;
        EXPECT_TRUE(plan.errors.empty()) << c.toc_lines;
        EXPECT_TRUE(plan.missing.empty()) << c.toc_lines;
    }
}

TEST(LoadPlan, ResolvesIncludesBesideTheFileThenInTheAddonFolder) {
    TempFolder root;
    root.write("MyAddon/Frames/Main.xml", "<Ui>\n<Include file=\"Sub\\Inner.xml\"/>\n</Ui>");
    AddonEntry entry = disk_entry(root, "MyAddon", "Frames\\Main.xml\n");

    AddonLoadPlan missing = plan_of(entry);
    ASSERT_EQ(missing.missing.size(), 1u);
    EXPECT_EQ(missing.missing[0].first, "MyAddon/Frames/Main.xml:2");
    EXPECT_EQ(missing.missing[0].second, "Couldn't open MyAddon/Frames/Sub/Inner.xml");

    root.write("MyAddon/Sub/Inner.xml", "<Ui><Frame name=\"Outer\"/></Ui>");
    EXPECT_EQ(describe(plan_of(entry)), std::vector<std::string>{"xml MyAddon/Sub/Inner.xml Frame"});

    root.write("MyAddon/Frames/sub/INNER.xml", "<Ui><Texture name=\"Beside\"/></Ui>");
    EXPECT_EQ(describe(plan_of(entry)), std::vector<std::string>{"xml MyAddon/Frames/sub/INNER.xml Texture"});
}

TEST(LoadPlan, ResolvesInterfaceAddOnsPaths) {
    TempFolder root;
    root.write("OtherAddon/Lib.lua", "other()");
    root.write("MyAddon/Lib.lua", "own()");
    root.write("MyAddon/Main.xml",
               "<Ui><Script file=\"Interface\\AddOns\\OtherAddon\\Lib.lua\"/>"
               "<Script file=\"interface/addons/myaddon/Lib.lua\"/>"
               "<Script file=\"Interface/AddOns/OtherAddon/Lib.lua\"/></Ui>");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Main.xml\n"));
    ASSERT_EQ(plan.steps.size(), 3u);
    EXPECT_EQ(plan.steps[0].code, "other()");
    EXPECT_EQ(plan.steps[0].file, (root.path() / "OtherAddon" / "Lib.lua").string());
    EXPECT_EQ(plan.steps[1].code, "own()");
    EXPECT_EQ(plan.steps[1].file, "MyAddon/Lib.lua");
    EXPECT_EQ(plan.steps[2].code, "other()");
}

TEST(LoadPlan, ReportsWrongRootsAndXmlErrors) {
    TempFolder root;
    root.write("MyAddon/Keys.xml", "<Bindings><Binding name=\"X\"/></Bindings>");
    root.write("MyAddon/Broken.xml", "<Ui><Frame></Ui>");
    root.write("MyAddon/Bindings.xml", "<Ui/>");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Keys.xml\nBroken.xml\n"));
    EXPECT_TRUE(plan.steps.empty());
    ASSERT_EQ(plan.errors.size(), 3u);
    EXPECT_EQ(plan.errors[0], "XML error in MyAddon/Keys.xml: the root element is <Bindings>, not <Ui>");
    EXPECT_TRUE(plan.errors[1].starts_with("XML error in MyAddon/Broken.xml:1: ")) << plan.errors[1];
    EXPECT_EQ(plan.errors[2], "XML error in MyAddon/Bindings.xml: the root element is <Ui>, not <Bindings>");
}

TEST(LoadPlan, AppendsBindingsXmlInAnyLetterCase) {
    TempFolder root;
    root.write("MyAddon/a.lua", "");
    root.write("MyAddon/BINDINGS.XML", "<bindings><Binding name=\"X\"/></bindings>");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "a.lua\n"));
    EXPECT_EQ(describe(plan),
              (std::vector<std::string>{"lua MyAddon/a.lua", "xml MyAddon/Bindings.xml bindings"}));
}

TEST(LoadPlan, TakesExtensionsInAnyCaseAndReportsUnreadableFiles) {
    TempFolder root;
    root.write("MyAddon/Code.LUA", "code()");
    root.write("MyAddon/Frames.Xml", "<UI><Frame/></UI>");
    root.write("MyAddon/notes.txt", "notes");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Code.LUA\nFrames.Xml\nnotes.txt\nmissing.txt\n"));
    EXPECT_EQ(describe(plan), (std::vector<std::string>{"lua MyAddon/Code.LUA", "xml MyAddon/Frames.Xml Frame"}));
    ASSERT_EQ(plan.missing.size(), 1u);
    EXPECT_EQ(plan.missing[0], (std::pair<std::string, std::string>{"MyAddon/MyAddon.toc",
                                                                    "Couldn't open MyAddon/missing.txt"}));
}

// A file the system can't reach for its path's length read as missing, and
// a tests folder so deep that its files couldn't be reached as none at all.
TEST(LoadPlan, SaysWhereAPathIsTooLongForTheSystem) {
    TempFolder root;
    const std::string long_name = std::string(300, 'n') + ".lua";
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", long_name + "\n"));
    ASSERT_EQ(plan.missing.size(), 1u);
    EXPECT_EQ(plan.missing[0].second.rfind("Couldn't open MyAddon/" + long_name + ": the path is too long (", 0), 0u)
        << plan.missing[0].second;
#ifndef _WIN32
    // The addon's folder just short of the limit: its .toc is read, its
    // tests' files are past it.
    const std::size_t want = 4065 - root.path().native().size() - std::string("//MyAddon").size();
    std::string relative;
    while (relative.size() + 201 < want) relative += std::string(200, 'd') + "/";
    relative += std::string(want - relative.size(), 'e');
    root.write(relative + "/MyAddon/MyAddon.toc", "## Interface: 110200\n");
    fs::create_directories(root.path() / relative / "MyAddon" / "skv_tests");
    auto toc = read_addon_toc(root.path() / relative / "MyAddon" / "MyAddon.toc", GameType::Mainline);
    ASSERT_TRUE(toc);
    AddonEntry deep;
    static_cast<AddonToc&>(deep) = std::move(*toc);
    deep.origin = AddonOrigin::Workspace;
    const int folder = ::open((root.path() / relative / "MyAddon" / "skv_tests").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const int file = ::openat(folder, "a_long_test_file_name.lua", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    AddonLoadPlan tests = plan_of(deep);
    ::unlinkat(folder, "a_long_test_file_name.lua", 0);
    ::close(folder);
    ASSERT_EQ(tests.errors.size(), 1u);
    EXPECT_EQ(tests.errors[0].rfind("Couldn't open MyAddon/skv_tests/a_long_test_file_name.lua: the path is too long (", 0),
              0u)
        << tests.errors[0];
#endif
}

TEST(LoadPlan, LoadsNoFileThroughALinkThatLeadsOutOfTheAddon) {
#ifdef _WIN32
    GTEST_SKIP() << "a link needs a privilege Wine and most accounts lack.";
#else
    TempFolder root;
    root.write("Outside/passwd", "root:x:0:0");
    root.write("Outside/Lib.lua", "outer()");
    root.write("MyAddon/Core.lua", "core()");
    fs::create_symlink(root.path() / "Outside/passwd", root.path() / "MyAddon/Passwd.lua");
    fs::create_directory_symlink(root.path() / "Outside", root.path() / "MyAddon/Libs");
    fs::create_symlink(root.path() / "MyAddon/Core.lua", root.path() / "MyAddon/Alias.lua");
    fs::create_symlink(root.path() / "Outside/passwd", root.path() / "MyAddon/Bindings.xml");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Core.lua\nPasswd.lua\nLibs\\Lib.lua\nAlias.lua\n"));
    EXPECT_EQ(describe(plan), (std::vector<std::string>{"lua MyAddon/Core.lua", "lua MyAddon/Alias.lua"}));
    EXPECT_EQ(plan.errors, (std::vector<std::string>{
                               "MyAddon/Passwd.lua is a link that leads outside the addon's folder, so SKV doesn't load it",
                               "MyAddon/Libs/Lib.lua is a link that leads outside the addon's folder, so SKV doesn't load it",
                               "MyAddon/Bindings.xml is a link that leads outside the addon's folder, so SKV doesn't load it"}));

    // A developer's checkout linked in as the addon's folder is the addon's
    // own: each of its files is below the folder's real place.
    root.write("Checkout/Linked/Linked.lua", "linked()");
    root.write("Checkout/Linked/More.lua", "more()");
    fs::create_directory_symlink(root.path() / "Checkout/Linked", root.path() / "Linked");
    AddonLoadPlan linked = plan_of(disk_entry(root, "Linked", "Linked.lua\nMore.lua\n"));
    EXPECT_EQ(describe(linked), (std::vector<std::string>{"lua Linked/Linked.lua", "lua Linked/More.lua"}));
    EXPECT_TRUE(linked.errors.empty());
#endif
}

// A named pipe waits in its open for a writer that never comes: one named
// in a .toc, or standing as the .toc, is reported unread instead.
TEST(LoadPlan, ReadsNoNamedPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no named pipes in its folders.";
#else
    TempFolder root;
    root.write("MyAddon/a.lua", "a()");
    root.write("Piped/Piped.lua", "");
    ASSERT_EQ(::mkfifo((root.path() / "MyAddon" / "Pipe.lua").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root.path() / "Piped" / "Piped.toc").c_str(), 0600), 0);
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Pipe.lua\na.lua\n"));
    EXPECT_EQ(describe(plan), (std::vector<std::string>{"lua MyAddon/a.lua"}));
    ASSERT_EQ(plan.missing.size(), 1u);
    EXPECT_EQ(plan.missing[0].second,
              "Couldn't open MyAddon/Pipe.lua: it isn't a regular file (a named pipe, device or socket)");
    auto toc = read_addon_toc(root.path() / "Piped" / "Piped.toc", GameType::Mainline);
    ASSERT_FALSE(toc);
    EXPECT_EQ(toc.error().detail, "the .toc isn't a regular file (a named pipe, device or socket)");
#endif
}

TEST(LoadPlan, AddsTestFilesOfWorkspaceAddonsOnly) {
    TempFolder root;
    root.write("MyAddon/skv_tests/b_test.lua", "b()");
    root.write("MyAddon/skv_tests/A_test.LUA", "a()");
    root.write("MyAddon/skv_tests/readme.md", "");
    root.write("MyAddon/skv_tests/deeper/c_test.lua", "c()");
    const std::vector<std::string> expected{"lua MyAddon/skv_tests/A_test.LUA", "lua MyAddon/skv_tests/b_test.lua"};
    EXPECT_EQ(describe(plan_of(disk_entry(root, "MyAddon", "", AddonOrigin::Workspace))), expected);
    EXPECT_EQ(describe(plan_of(disk_entry(root, "MyAddon", "", AddonOrigin::WorkspaceOverride))), expected);
    EXPECT_TRUE(plan_of(disk_entry(root, "MyAddon", "", AddonOrigin::Installed)).steps.empty());
}

TEST(LoadPlan, ReadsAFileThatIncludesItselfOnce) {
    TempFolder root;
    root.write("MyAddon/Self.xml", "<Ui>\n<Frame/>\n<Include file=\"self.xml\"/>\n</Ui>");
    root.write("MyAddon/A.xml", "<Ui><Frame name=\"A\"/>\n<Include file=\"B.xml\"/></Ui>");
    root.write("MyAddon/B.xml", "<Ui><Frame name=\"B\"/>\n<Include file=\"A.xml\"/></Ui>");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Self.xml\nA.xml\n"));
    EXPECT_EQ(describe(plan), (std::vector<std::string>{"xml MyAddon/Self.xml Frame", "xml MyAddon/A.xml Frame",
                                                        "xml MyAddon/B.xml Frame"}));
    ASSERT_EQ(plan.errors.size(), 2u);
    EXPECT_EQ(plan.errors[0],
              "XML error in MyAddon/Self.xml:3: MyAddon/Self.xml includes itself (it is already being read), "
              "so it isn't read again");
    EXPECT_EQ(plan.errors[1],
              "XML error in MyAddon/B.xml:2: MyAddon/A.xml includes itself (it is already being read), "
              "so it isn't read again");
}

TEST(LoadPlan, ReadsAFileIncludedTwiceWithoutACycleTwice) {
    TempFolder root;
    root.write("MyAddon/Main.xml", "<Ui><Include file=\"Common.xml\"/><Include file=\"Common.xml\"/></Ui>");
    root.write("MyAddon/Common.xml", "<Ui><Frame/></Ui>");
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "Main.xml\nCommon.xml\n"));
    EXPECT_EQ(plan.steps.size(), 3u);
    EXPECT_TRUE(plan.errors.empty());
}

TEST(LoadPlan, BoundsIncludesThatMultiplyAtEveryLevel) {
    // Each level includes the next one twice: 2^30 walks without a bound.
    TempFolder root;
    for (int level = 0; level < 30; ++level) {
        root.write("MyAddon/L" + std::to_string(level) + ".xml",
                   "<Ui><Include file=\"L" + std::to_string(level + 1) + ".xml\"/><Include file=\"L" +
                       std::to_string(level + 1) + ".xml\"/></Ui>");
    }
    root.write("MyAddon/L30.xml", "<Ui><Frame/></Ui>");
    // The bound is on this thread's processor time, which a busy machine (or
    // a slow system layer) doesn't stretch as it stretches the wall clock.
    const std::chrono::milliseconds started = plan_thread_cpu_time();
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "L0.xml\n"));
    EXPECT_LT(plan_thread_cpu_time() - started, std::chrono::seconds(20));
    ASSERT_EQ(plan.errors.size(), 1u);
    EXPECT_NE(plan.errors[0].find("more than 20000 files"), std::string::npos) << plan.errors[0];
}

TEST(LoadPlan, PassesOverFilesNestedDeeperThanTheLimit) {
    TempFolder root;
    for (int level = 0; level < 40; ++level) {
        root.write("MyAddon/L" + std::to_string(level) + ".xml",
                   "<Ui><Frame/><Include file=\"L" + std::to_string(level + 1) + ".xml\"/></Ui>");
    }
    AddonLoadPlan plan = plan_of(disk_entry(root, "MyAddon", "L0.xml\n"));
    EXPECT_EQ(plan.steps.size(), kMaxIncludeDepth + 1);
    EXPECT_TRUE(plan.errors.empty());
    EXPECT_TRUE(plan.missing.empty());
}

FakeInstall& blizzard_addon(FakeInstall& install, const std::string& name, const std::string& toc_lines) {
    return install.add("Interface/AddOns/" + name + "/" + name + ".toc", toc_lines);
}

std::shared_ptr<FakeInstall> small_install() {
    auto install = std::make_shared<FakeInstall>();
    blizzard_addon(*install, "Blizzard_A", "## RequiredDeps: Blizzard_B, Blizzard_Gone\n## OptionalDeps: Blizzard_C\na.lua\n");
    blizzard_addon(*install, "Blizzard_B", "## RequiredDeps: Blizzard_Gone\nb.lua\n");
    blizzard_addon(*install, "Blizzard_C", "c.lua\n");
    blizzard_addon(*install, "Blizzard_D", "d.lua\n");
    blizzard_addon(*install, "Blizzard_NeedsLod", "## LoadOnDemand: 1\n## Dependencies: Blizzard_Lod\nneeds.lua\n");
    blizzard_addon(*install, "Blizzard_Lod",
                   "## LoadOnDemand: 1\n## RequiredDeps: Blizzard_D\n[Bootstrap]boot.lua\nmain.lua\n");
    install->add("Interface/AddOns/Blizzard_A/a.lua", "a()")
        .add("Interface/AddOns/Blizzard_B/b.lua", "b()")
        .add("Interface/AddOns/Blizzard_Lod/boot.lua", "boot()")
        .add("Interface/AddOns/Blizzard_Lod/main.lua", "main()")
        .add("Interface/AddOns/Blizzard_Lod/Bindings.xml", "<Bindings/>");
    return install;
}

TEST(BlizzardAddons, RegistersDependenciesDepthFirstAndEachMissingNameOnce) {
    auto install = small_install();
    AddonRegistry registry;
    const std::vector<std::string> names{"Blizzard_A", "Blizzard_D", "Blizzard_Nope"};
    std::vector<std::string> missing = register_blizzard_addons(registry, install, names);
    EXPECT_EQ(missing, (std::vector<std::string>{"Blizzard_Gone", "Blizzard_Nope"}));
    EXPECT_EQ(registry.addons.size(), 4u);
    EXPECT_EQ(registry.install_source, install);
    EXPECT_EQ(registry.addons.at("Blizzard_C").origin, AddonOrigin::Blizzard);

    // Without following dependencies: names already missing count again.
    const std::vector<std::string> more{"Blizzard_Lod", "Blizzard_A", "Blizzard_Gone"};
    EXPECT_EQ(register_blizzard_addons_without_dependencies(registry, more),
              std::vector<std::string>{"Blizzard_Gone"});
    EXPECT_TRUE(registry.addons.contains("Blizzard_Lod"));

    AddonRegistry no_source;
    EXPECT_EQ(register_blizzard_addons_without_dependencies(no_source, more), more);
}

// A registration through the .toc cache answers as one that reads every
// file: the same entries, the same missing names, an entry the registry
// holds already left as it is; the second reads nothing, and another
// install's registration reads its own files.
TEST(BlizzardAddons, RegistersFromTheTocCacheAsFromTheFiles) {
    auto install = small_install();
    const std::vector<std::string> names{"Blizzard_A", "Blizzard_D", "Blizzard_Nope"};
    const std::vector<std::string> more{"Blizzard_Lod", "Blizzard_A", "Blizzard_Gone"};
    auto register_all = [&](std::shared_ptr<FakeInstall> source, BlizzardTocCache* cache) {
        AddonRegistry registry;
        AddonEntry mine;
        mine.name = "Blizzard_C";
        mine.origin = AddonOrigin::Workspace;
        registry.addons["Blizzard_C"] = mine;
        std::vector<std::string> missing = register_blizzard_addons(registry, source, names, cache);
        std::vector<std::string> more_missing = register_blizzard_addons_without_dependencies(registry, more, cache);
        missing.insert(missing.end(), more_missing.begin(), more_missing.end());
        std::vector<std::string> shown;
        for (const auto& [name, entry] : registry.addons) {
            shown.push_back(name + " " + std::to_string(static_cast<int>(entry.origin)) + " " +
                            ::testing::PrintToString(entry.required_deps) + ::testing::PrintToString(entry.files) +
                            (entry.load_on_demand ? " lod" : ""));
        }
        return std::pair{shown, missing};
    };
    const auto from_files = register_all(install, nullptr);
    BlizzardTocCache cache;
    EXPECT_EQ(register_all(install, &cache), from_files);
    const int reads = install->reads;
    EXPECT_EQ(register_all(install, &cache), from_files);
    EXPECT_EQ(install->reads, reads);

    auto other = std::make_shared<FakeInstall>();
    blizzard_addon(*other, "Blizzard_A", "other.lua\n");
    const auto other_files = register_all(other, nullptr);
    EXPECT_EQ(register_all(other, &cache), other_files);
    EXPECT_NE(other_files, from_files);
}

TEST(BlizzardAddons, PlansLoadOnDemandAddons) {
    auto install = small_install();
    AddonRegistry registry;
    const std::vector<std::string> names{"Blizzard_Lod"};
    (void)register_blizzard_addons(registry, install, names);

    // At start only the bootstrap files; no Bindings.xml for Blizzard addons.
    auto at_start = plan_registered_addon(registry, "Blizzard_Lod");
    ASSERT_TRUE(at_start);
    EXPECT_EQ(describe(*at_start), std::vector<std::string>{"lua Blizzard_Lod/boot.lua"});
    EXPECT_EQ(at_start->origin, AddonOrigin::Blizzard);

    auto full = plan_blizzard_addon(*install, "Blizzard_Lod", false);
    ASSERT_TRUE(full);
    EXPECT_EQ(describe(*full), (std::vector<std::string>{"lua Blizzard_Lod/boot.lua", "lua Blizzard_Lod/main.lua"}));
    auto rest = plan_blizzard_addon(*install, "Blizzard_Lod", true);
    ASSERT_TRUE(rest);
    EXPECT_EQ(describe(*rest), std::vector<std::string>{"lua Blizzard_Lod/main.lua"});
    EXPECT_FALSE(plan_blizzard_addon(*install, "Blizzard_Nope", false));

    EXPECT_EQ(on_demand_load_order(install, "Blizzard_A"),
              (std::vector<std::string>{"Blizzard_B", "Blizzard_C", "Blizzard_A"}));
    EXPECT_EQ(on_demand_load_order(install, "Blizzard_Nope"), std::nullopt);
    EXPECT_EQ(on_demand_load_order(install, "Blizzard_NeedsLod"),
              (std::vector<std::string>{"Blizzard_D", "Blizzard_Lod", "Blizzard_NeedsLod"}));

    registry.addons.at("Blizzard_Lod").enabled = false;
    EXPECT_FALSE(plan_registered_addon(registry, "Blizzard_Lod"));
    EXPECT_FALSE(plan_registered_addon(registry, "blizzard_lod"));
    registry.install_source.reset();
    registry.addons.at("Blizzard_D").load_state.reset();
    EXPECT_FALSE(plan_registered_addon(registry, "Blizzard_D"));
}

}  // namespace
}  // namespace skv
