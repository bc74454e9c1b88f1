#include "skv/casc/api_documentation.h"

#include <gtest/gtest.h>

#include "casc_test_support.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_storage.h"

namespace skv {
namespace {

using test::bytes_of;
using test::TempDir;

constexpr std::string_view kFolder = "Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\";

constexpr std::string_view kSystemFile = R"(local Sys =
{
	Name = "Foo",
	Type = "System",
	Namespace = "C_Foo",

	Functions =
	{
		{
			Name = "GetPoint",
			Type = "Function",

			Arguments =
			{
				{ Name = "index", Type = "luaIndex", Nilable = false },
			},

			Returns =
			{
				{ Name = "point", Type = "FooPoint", Nilable = false },
				{ Name = "kind", Type = "FooKind", Nilable = false },
				{ Name = "maybe", Type = "bool", Nilable = true },
				{ Name = "broken", Type = number },
			},
		},
		{
			Name = "Reset",
			Type = "Function",
		},
	},

	Events =
	{
		{
			Name = "FooChanged",
			Type = "Event",
			LiteralName = "FOO_CHANGED",
			Payload =
			{
				{ Name = "what", Type = "MissingType", Nilable = false },
			},
		},
	},

	Tables =
	{
		{
			Name = "FooKind",
			Type = "Enumeration",
			NumValues = 2,
			MinValue = -1,
			MaxValue = 0x1F,
			Fields =
			{
				{ Name = "Low", Type = "FooKind", EnumValue = -1 },
				{ Name = "High", Type = "FooKind", EnumValue = 0x1F },
			},
		},
		{
			Name = "FooLimits",
			Type = "Constants",
			Values =
			{
				{ Name = "MaxFoo", Type = "number", Value = 10 },
				{ Name = "Label", Type = "string", Value = "x", Documentation = { "doc" } },
			},
		},
	},
};

APIDocumentation:AddDocumentationTable(Sys);

local Obj =
{
	Name = "SimpleFrame",
	Type = "ScriptObject",
	Namespace = "C_Ignored",

	Functions =
	{
		{
			Name = "IsShown",
			Type = "Function",

			Returns =
			{
				{ Name = "shown", Type = "bool", Nilable = false },
			},
		},
	},
};

APIDocumentation:AddDocumentationTable(Obj);

local Globals =
{
	Name = "Globals",
	Type = "System",

	Functions =
	{
		{
			Name = "GetTime",
			Type = "Function",

			Returns =
			{
				{ Name = "t", Type = "number", Nilable = false },
			},
		},
	},
};

APIDocumentation:AddDocumentationTable(Globals);
)";

// Defines FooPoint first; a second file replaces it for every default.
constexpr std::string_view kOldPointFile = R"(local T =
{
	Tables =
	{
		{
			Name = "FooPoint",
			Type = "Structure",
			Fields =
			{
				{ Name = "old", Type = "number", Nilable = false },
			},
		},
	},
};
)";

constexpr std::string_view kNewPointFile = R"(local T =
{
	Tables =
	{
		{
			Name = "FooPoint",
			Type = "Structure",
			Fields =
			{
				{ Name = "x", Type = "number", Nilable = false },
				{ Name = "end", Type = "bool", Nilable = false },
			},
		},
	},
};
)";

TEST(ApiDocumentation, ParsesFunctionsEnumsConstantsEventsAndTypes) {
    ApiDocumentationLoad load;
    parse_api_documentation(load, {std::string(kSystemFile), std::string(kOldPointFile), std::string(kNewPointFile)});
    EXPECT_EQ(load.files_read, 3u);
    ASSERT_EQ(load.signatures.size(), 2u);
    EXPECT_EQ(load.signatures[0],
              (DocumentedApiSignature{"C_Foo", "GetPoint", {R"({ x = 0, ["end"] = false })", "-1", "nil", "nil"}}));
    EXPECT_EQ(load.signatures[1], (DocumentedApiSignature{"C_Foo", "Reset", {"nil"}}));
    ASSERT_EQ(load.widget_methods.size(), 1u);
    EXPECT_EQ(load.widget_methods[0].first, "SimpleFrame.IsShown");
    EXPECT_EQ(load.widget_methods[0].second.return_defaults, (std::vector<std::string>{"false"}));
    ASSERT_EQ(load.global_functions.size(), 1u);
    EXPECT_EQ(load.global_functions[0], (DocumentedApiSignature{std::nullopt, "GetTime", {"0"}}));

    EXPECT_EQ(load.enums.at("FooKind"), (DocumentedEnumMembers{{"Low", -1}, {"High", 31}}));
    EXPECT_EQ(load.enums.at("FooKindMeta"),
              (DocumentedEnumMembers{{"NumValues", 2}, {"MinValue", -1}}));  // 0x1F is not decimal
    ASSERT_EQ(load.constants.size(), 2u);
    EXPECT_EQ(load.constants[0], (DocumentedConstant{"FooLimits", "MaxFoo", "number", "10"}));
    EXPECT_EQ(load.constants[1], (DocumentedConstant{"FooLimits", "Label", "string", "\"x\""}));
    EXPECT_EQ(load.events, (std::vector<std::string>{"FOO_CHANGED"}));
    EXPECT_EQ(load.undefined_types, (std::vector<std::string>{"MissingType"}));
}

TEST(ApiDocumentation, SplitsTextsAtTheRegistrationLines) {
    const auto tables = split_documentation_tables("a\nAPIDocumentation:AddDocumentationTable(A);\nb\n"
                                                   "APIDocumentation:AddDocumentationTable(B);\n  \n");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], "a\nAPIDocumentation:AddDocumentationTable(A);");
    EXPECT_EQ(tables[1], "\nb\nAPIDocumentation:AddDocumentationTable(B);");
    EXPECT_EQ(split_documentation_tables("no marker").size(), 1u);
    EXPECT_EQ(split_documentation_tables("APIDocumentation:AddDocumentationTable(A);\ntail").size(), 2u);
}

struct DocumentationInstall {
    TempDir tmp;
    std::optional<CascStorage> storage;

    DocumentationInstall(const DocumentationInstall&) = delete;
    DocumentationInstall& operator=(const DocumentationInstall&) = delete;
    // `containers` replaces the stored container of the named files (an
    // encrypted or broken one) while their root entries stay.
    explicit DocumentationInstall(const std::map<std::string, std::string>& files,
                                  const std::map<std::string, Bytes>& containers = {}) {
        std::map<std::string, Bytes> bytes;
        for (const auto& [name, text] : files) bytes[std::string(kFolder) + name] = bytes_of(text);
        bytes["Interface\\FrameXML\\Other.lua"] = bytes_of("x");
        std::vector<CascBuildFile> built_files = casc_files_from_map(bytes);
        for (CascBuildFile& file : built_files) {
            for (const auto& [name, container] : containers) {
                if (file.path == std::string(kFolder) + name) file.container = container;
            }
        }
        auto built = build_casc_install(tmp.path() / "install", built_files);
        EXPECT_TRUE(built) << built.error().text();
        auto opened = open_casc_storage(built->data_folder, built->build_key);
        EXPECT_TRUE(opened) << opened.error().text();
        storage = std::move(*opened);
    }
};

TEST(ApiDocumentation, ReadsTheFilesTheTocListsOutOfTheStorage) {
    DocumentationInstall install({{"Blizzard_APIDocumentationGenerated_Mainline.toc",
                                   "## Interface: 110000\r\n\n# comment\nDocs/FooDocumentation.LUA\nBar.xml\n"
                                   "MissingDocumentation.lua\n"},
                                  {"Docs\\FooDocumentation.LUA", std::string(kSystemFile)}});
    auto files = load_api_documentation(*install.storage);
    ASSERT_TRUE(files) << files.error().text();
    ASSERT_EQ(files->files.size(), 1u);
    EXPECT_EQ(files->files[0].first, "Docs/FooDocumentation.LUA");
    ASSERT_EQ(files->failures.size(), 1u);
    EXPECT_EQ(files->failures[0].first, "MissingDocumentation.lua");

    auto load = read_api_documentation(*install.storage);
    ASSERT_TRUE(load) << load.error().text();
    EXPECT_EQ(load->files_read, 1u);
    EXPECT_EQ(load->signatures.size(), 2u);
    EXPECT_EQ(load->failures, files->failures);
}

TEST(ApiDocumentation, MissingTocOrUnreadableFiles) {
    DocumentationInstall none(std::map<std::string, std::string>{});
    auto missing = read_api_documentation(*none.storage);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(),
              CascError::path_not_in_root(std::string(kFolder) + "Blizzard_APIDocumentationGenerated.toc").text());

    DocumentationInstall broken(std::map<std::string, std::string>{{"Blizzard_APIDocumentationGenerated.toc", "A.lua\nB.lua\n"}});
    auto load = read_api_documentation(*broken.storage);
    ASSERT_TRUE(load) << load.error().text();
    EXPECT_EQ(load->files_read, 0u);
    EXPECT_EQ(load->failures.size(), 2u);
    EXPECT_TRUE(load->signatures.empty() && load->enums.empty() && load->events.empty());
}

// Failures name what went wrong with the file, not only that it is missing.
TEST(ApiDocumentation, FailuresReportTheirRealCause) {
    const Bytes encrypted = encode_blte_chunks({{'E', encrypted_chunk_payload(Bytes{0xFA, 0xCE}), 8}});
    const std::string encrypted_text = "BLTE block is encrypted with TACT key CEFA; SKV has no decryption keys";

    DocumentationInstall locked_toc({{"Blizzard_APIDocumentationGenerated.toc", "A.lua\n"}},
                                    {{"Blizzard_APIDocumentationGenerated.toc", encrypted}});
    auto toc = read_api_documentation(*locked_toc.storage);
    ASSERT_FALSE(toc.has_value());
    EXPECT_EQ(toc.error().text(), encrypted_text);

    // The first name is absent; the second is there but can't be read.
    DocumentationInstall broken_mainline({{"Blizzard_APIDocumentationGenerated_Mainline.toc", "A.lua\n"}},
                                         {{"Blizzard_APIDocumentationGenerated_Mainline.toc", Bytes{}}});
    auto mainline = read_api_documentation(*broken_mainline.storage);
    ASSERT_FALSE(mainline.has_value());
    EXPECT_EQ(mainline.error().text(), "Invalid CASC .idx or BLTE container header");

    DocumentationInstall locked_file({{"Blizzard_APIDocumentationGenerated.toc", "Locked.lua\nMissing.lua\nFoo.lua\n"},
                                      {"Locked.lua", "x"},
                                      {"Foo.lua", std::string(kSystemFile)}},
                                     {{"Locked.lua", encrypted}});
    auto load = read_api_documentation(*locked_file.storage);
    ASSERT_TRUE(load) << load.error().text();
    EXPECT_EQ(load->files_read, 1u);
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"Locked.lua", encrypted_text},
        {"Missing.lua", "'" + std::string(kFolder) + "Missing.lua' is not in the root manifest (unknown or unnamed file)"}};
    EXPECT_EQ(load->failures, failures);
}

}  // namespace
}  // namespace skv
