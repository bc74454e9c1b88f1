/*
 * Builds small install trees on disk and checks how resolve_client_install turns a folder and a
 * client key into paths, version, product and build key. Each tree combines client folders such as
 * _retail_, a Data folder and a .build.info whose rows name the active products. Retail may take
 * Data from its own folder and falls back to defaults without a usable row, while the other
 * clients need the root's Data and an active row of their own. The failure cases fix both the
 * error kind and its exact text.
 */
#include "skv/casc/client_install.h"

#include <gtest/gtest.h>

#include "install_test_folder.h"
#include "skv/core/utf8_path.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using testing::InstallTestFolder;

// Rows passed to build_info must fill these five columns in this order:
// "us|1|aabb|11.0.5.57000|wowt" is an active build of product wowt with build key aabb.
constexpr std::string_view kHeader = "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\n";

std::string build_info(std::initializer_list<std::string_view> rows) {
    std::string text(kHeader);
    for (std::string_view row : rows) text.append(row).append("\n");
    return text;
}

std::string error_text(const Result<ClientInstall, ClientInstallError>& result) {
    return result ? std::string("(resolved)") : result.error().text();
}

// A root holding _retail_ next to the shared Data folder and .build.info,
// as the game's launcher lays an install out.
void make_retail_root(const InstallTestFolder& tmp) {
    tmp.folder("_retail_/Interface/AddOns");
    tmp.folder("Data/config");
    // Both rows are active, so product alone tells them apart: retail tests expect the first row
    // and ptr tests the second. No _ptr_ folder is made here, which the "no client folder" case
    // relies on.
    tmp.file(".build.info", build_info({"us|1|00ff00ff|11.0.2.56421|wow", "us|1|aabb|11.0.5.57000|wowt"}));
}

TEST(ClientInstall, RetailResolvesFromRootAndFromClientFolderAlike) {
    InstallTestFolder tmp;
    make_retail_root(tmp);
    // The trailing slash is a case of its own, because filename() of such a path is empty and the
    // path compares unequal to the one without the slash. The result must still name the plain
    // folder.
    for (const fs::path& folder : {tmp.root(), tmp.root() / "_retail_", tmp.root() / "_retail_/"}) {
        auto install = resolve_client_install(folder, "retail");
        ASSERT_TRUE(install) << error_text(install);
        EXPECT_EQ(install->client_folder, tmp.root() / "_retail_") << folder;
        EXPECT_EQ(install->data_folder, tmp.root() / "Data");
        EXPECT_EQ(install->addons_folder, tmp.root() / "_retail_" / "Interface" / "AddOns");
        EXPECT_EQ(install->version, "11.0.2.56421");
        EXPECT_EQ(install->product, "wow");
        EXPECT_EQ(install->build_key, "00ff00ff");
        EXPECT_EQ(client_key_of_install(*install), "retail");
    }
}

TEST(ClientInstall, RetailPrefersClientFolderDataAndBuildInfo) {
    InstallTestFolder tmp;
    make_retail_root(tmp);
    tmp.folder("_retail_/Data");
    // The root's own files still offer 11.0.2.56421 and Data, so the results below can come from
    // nowhere but the client folder.
    tmp.file("_retail_/.build.info", build_info({"us|1|cc|12.0|wow"}));
    auto install = resolve_client_install(tmp.root(), "retail");
    ASSERT_TRUE(install) << error_text(install);
    EXPECT_EQ(install->data_folder, tmp.root() / "_retail_" / "Data");
    EXPECT_EQ(install->version, "12.0");
}

TEST(ClientInstall, RetailWithoutUsableBuildInfoTakesDefaults) {
    // An empty optional means that no .build.info is written at all, which differs from writing an
    // empty one.
    struct Case { const char* name; std::optional<std::string> bytes; };
    // The last case begins with a valid active wow row and adds 2 << 20 = 2,097,152 spaces, so
    // "unknown" instead of 1.0 shows that the size alone rules the file out.
    const Case cases[] = {
        {"no .build.info anywhere", std::nullopt},
        {"no active row", build_info({"us|0|aa|1.0|wow"})},
        {"not UTF-8", "Version|Product\n1.0\xFF|wow\n"},
        {"larger than any real .build.info", build_info({"us|1|aa|1.0|wow"}) + std::string(2 << 20, ' ')},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that no case can read the .build.info of the one before.
        InstallTestFolder tmp;
        tmp.folder("_retail_");
        tmp.folder("Data");
        if (c.bytes) tmp.file(".build.info", *c.bytes);
        auto install = resolve_client_install(tmp.root(), "retail");
        // For retail, missing build data is not an error: the install resolves and carries
        // placeholder values.
        ASSERT_TRUE(install) << c.name << ": " << error_text(install);
        EXPECT_EQ(install->version, "unknown") << c.name;
        EXPECT_EQ(install->product, "wow") << c.name;
        EXPECT_EQ(install->build_key, std::nullopt) << c.name;
    }
}

TEST(ClientInstall, RetailFolderWhoseOnlyActiveProductIsPtrReportsPtr) {
    InstallTestFolder tmp;
    tmp.folder("_retail_");
    tmp.folder("Data");
    tmp.file(".build.info", build_info({"us|1|aa|11.1|wowt"}));
    auto install = resolve_client_install(tmp.root(), "retail");
    ASSERT_TRUE(install) << error_text(install);
    EXPECT_EQ(install->product, "wowt");
    // The folder is _retail_ and the key asked for was retail, yet the answer is ptr: the key is
    // derived from the product, here wowt.
    EXPECT_EQ(client_key_of_install(*install), "ptr");
}

TEST(ClientInstall, OtherClientsResolveFromRootOrClientFolder) {
    InstallTestFolder tmp;
    make_retail_root(tmp);
    tmp.folder("_ptr_");
    tmp.folder("_xptr_");
    tmp.file("_xptr_/.build.info", build_info({"us|1|dd|11.2|wowxptr"}));

    for (const fs::path& folder : {tmp.root(), tmp.root() / "_ptr_", tmp.root() / "_ptr_/"}) {
        auto ptr = resolve_client_install(folder, "ptr");
        ASSERT_TRUE(ptr) << folder << ": " << error_text(ptr);
        EXPECT_EQ(ptr->client_folder, tmp.root() / "_ptr_");
        EXPECT_EQ(ptr->data_folder, tmp.root() / "Data");
        // The test never creates Interface/AddOns under _ptr_, so this path is composed without
        // requiring the folder to exist.
        EXPECT_EQ(ptr->addons_folder, tmp.root() / "_ptr_" / "Interface" / "AddOns");
        EXPECT_EQ(ptr->version, "11.0.5.57000");
        EXPECT_EQ(ptr->product, "wowt");
        EXPECT_EQ(ptr->build_key, "aabb");
    }

    // The root's .build.info has no wowxptr row, so the client folder's copy answers.
    auto xptr = resolve_client_install(tmp.root(), "xptr");
    ASSERT_TRUE(xptr) << error_text(xptr);
    EXPECT_EQ(xptr->product, "wowxptr");
    EXPECT_EQ(xptr->version, "11.2");
    EXPECT_EQ(client_key_of_install(*xptr), "xptr");
}

TEST(ClientInstall, ReportsWhyAClientDoesNotResolve) {
    InstallTestFolder tmp;
    const fs::path root = tmp.root();
    // Messages show a path as the system writes it.
    const auto shown = [](const fs::path& path) { return utf8_of_path(path); };
    struct Case {
        // One failing request: build lays out the tree, folder and key are the arguments, and kind
        // and text are what the error must hold.
        const char* name;
        std::function<void(const InstallTestFolder&)> build;
        fs::path folder;
        const char* key;
        ClientInstallError::Kind kind;
        std::string text;
    };
    // Keys are matched by exact case, so "Ptr" is unknown. A missing folder gives
    // RetailDirNotFound even when the key is forever. MissingCascData names the root for forever
    // but the client folder for retail.
    const Case cases[] = {
        {"key outside the table", make_retail_root, root, "Ptr", ClientInstallError::Kind::UnknownClientTarget,
         "'Ptr' is not a client target SKV knows (retail, ptr, xptr, beta, forever)"},
        {"folder does not exist", make_retail_root, root / "nowhere", "forever",
         ClientInstallError::Kind::RetailDirNotFound, "WoW _retail_ directory not found at '" + shown(root / "nowhere") + "'"},
        {"no client folder", make_retail_root, root, "ptr", ClientInstallError::Kind::ClientNotInstalled,
         "The PTR client isn't installed in '" + shown(root) + "': there is no _ptr_ folder"},
        {"only an inactive row",
         [](const InstallTestFolder& t) {
             t.folder("_beta_");
             t.folder("Data");
             // The zero in the Active column makes the row count as absent, so the message speaks
             // of no active build although wow_beta is listed.
             t.file(".build.info", build_info({"us|0|aa|1.0|wow_beta"}));
         },
         root, "beta", ClientInstallError::Kind::ClientNotInstalled,
         "The Beta client isn't installed in '" + shown(root) + "': .build.info has no active wow_beta build"},
        {"no Data folder in the root",
         [](const InstallTestFolder& t) {
             // Data lies inside the client folder and the row is active, yet resolving fails:
             // retail may use its own Data folder, this client may not.
             t.folder("_forever_/Data");
             t.file(".build.info", build_info({"us|1|aa|1.0|wowf"}));
         },
         root, "forever", ClientInstallError::Kind::MissingCascData,
         "Missing CASC Data directory or .build.info at '" + shown(root) + "'"},
        {"retail without Data nearby", [](const InstallTestFolder& t) { t.folder("_retail_"); }, root, "retail",
         ClientInstallError::Kind::MissingCascData,
         "Missing CASC Data directory or .build.info at '" + shown(root / "_retail_") + "'"},
    };
    for (const Case& c : cases) {
        // The cases share one root, so it is emptied and made again before build runs. Otherwise a
        // _retail_ or Data folder left by an earlier case would change the later errors.
        fs::remove_all(root);
        fs::create_directories(root);
        c.build(tmp);
        auto result = resolve_client_install(c.folder, c.key);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
        EXPECT_EQ(result.error().text(), c.text) << c.name;
    }
}

TEST(ClientInstall, FindsInstalledClientsInListingOrder) {
    InstallTestFolder tmp;
    make_retail_root(tmp);
    tmp.folder("_beta_");  // no wow_beta row: not installed
    tmp.folder("_ptr_");
    // wowf has an active row below, so only the check that _forever_ is a directory keeps it out
    // of the list.
    tmp.file("_forever_", "a file, not a client folder");
    // The rows run wowf, wowt, wow while the result must run retail, ptr, so the listing order
    // does not come from the file.
    tmp.file(".build.info", build_info({"us|1|aa|1.0|wowf", "us|1|bb|2.0|wowt", "us|1|cc|3.0|wow"}));

    const std::vector<std::pair<std::string, fs::path>> expected = {
        {"retail", tmp.root() / "_retail_"},
        {"ptr", tmp.root() / "_ptr_"},
    };
    EXPECT_EQ(find_installed_clients(tmp.root()), expected);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(find_installed_clients(tmp.root() / "nowhere").empty());
}

}  // namespace
}  // namespace skv
