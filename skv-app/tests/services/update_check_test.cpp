/*
 * Exercises the update check from its build constants to its verdict on a signed manifest. A
 * TestSigner supplies the key and signatures, and verify_update_manifest takes its fetch function
 * as an argument, so some tests go through a local HTTP server and others answer from a table in
 * memory. A check fetches the channel's manifest, then the signature beside it, verifies the
 * signature over the raw bytes, and only then parses the JSON and compares versions. The expected
 * error texts show which step stopped a check, so they guard that order as well as the wording.
 */
#include "skv/app/update/update_check.h"

#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "http_test_server.h"
#include "update_test_support.h"

namespace skv {
namespace {

// The extra text lands right after the sha256 value and before the closing brace, so it has to
// bring its own leading comma. The 64 letters have the length of a SHA-256 in hex.
std::string manifest_json(std::string_view version, std::string_view extra = "") {
    return fmt::format(R"({{"version":"{}","url":"https://dl.example/SKV.exe","size":1000,"sha256":"{}"{}}})", version,
                       std::string(64, 'a'), extra);
}

// A fetch that answers from a table of URL -> body.
FetchUrl fetch_from(std::map<std::string, std::string> bodies) {
    // The lambda owns the table, so the fetch can outlive the call that made it. It ignores the
    // size limit, and a URL that isn't in the table fails the way a missing page would.
    return [bodies = std::move(bodies)](const std::string& url, std::uint64_t) -> Result<std::string, std::string> {
        auto found = bodies.find(url);
        if (found == bodies.end()) return unexpected(url + " answered HTTP 404");
        return found->second;
    };
}

TEST(UpdateCheck, LoadsTheBuildsHostAndKey) {
    const test::TestSigner signer;
    const std::string key = signer.public_key_text();
    // Trailing slashes are cut from the host, however many there are, while the path before them
    // stays.
    auto loaded = load_update_settings_from("https://updates.example/skv//", key);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->host, "https://updates.example/skv");
    EXPECT_FALSE(loaded->loopback_http);
    EXPECT_EQ(update_host_name(loaded->host), "updates.example");

    // The empty check sees the host as given, and the slashes are cut after it: three slashes
    // become an empty host but get the HTTPS message, and a bare scheme is reported as 'https:'.
    // Plain HTTP is refused here even for loopback.
    const std::pair<std::pair<std::string, std::string>, std::string> refused[] = {
        {{"", key}, "this build has no update host (only release builds from CI have one)"},
        {{"https://u.example", ""}, "this build has no update host (only release builds from CI have one)"},
        {{"https://", key}, "the update host 'https:' isn't an HTTPS URL"},
        {{"http://u.example", key}, "the update host 'http://u.example' isn't an HTTPS URL"},
        {{"http://127.0.0.1:8080", key}, "the update host 'http://127.0.0.1:8080' isn't an HTTPS URL"},
        {{"///", key}, "the update host '' isn't an HTTPS URL"},
        {{"https://u.example", "RWQ"},
         "the update signing key doesn't decode (the key isn't 56 base64 characters of a minisign public key)"},
    };
    for (const auto& [constants, reason] : refused) {
        auto settings = load_update_settings_from(constants.first, constants.second);
        ASSERT_FALSE(settings) << constants.first;
        EXPECT_EQ(settings.error(), reason);
    }
    // Builds other than releases carry neither constant.
    EXPECT_EQ(load_update_settings().error(), "this build has no update host (only release builds from CI have one)");
}

TEST(UpdateCheck, FetchesAndVerifiesTheSignedManifestOverHttp) {
    const test::TestSigner signer;
    test::HttpTestServer server;
    // The added slash must not show up doubled in the request paths checked below.
    const UpdateSettings settings = signer.loopback_settings(server.base() + "/");
    const std::string manifest = manifest_json("0.15.1");
    server.route("GET", "/stable.json", {200, manifest});
    server.route("GET", "/stable.json.sig", {200, signer.sign(manifest)});

    CheckOutcome outcome = verify_update_manifest(settings, UpdateChannel::Stable, "0.15.0", fetch_url_limited);
    ASSERT_EQ(outcome.kind, CheckOutcome::Kind::Available) << outcome.text;
    EXPECT_EQ(outcome.manifest.version, "0.15.1");
    // The manifest first, then its signature; plain GETs without a query.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET /stable.json", "GET /stable.json.sig"}));

    std::string flipped = manifest;
    // Index 5 is the 's' of "version", which becomes 'r'. The result is still well-formed JSON,
    // and the signature served is still the one for the old bytes.
    flipped[5] ^= 1;
    server.route("GET", "/stable.json", {200, flipped});
    outcome = verify_update_manifest(settings, UpdateChannel::Stable, "0.15.0", fetch_url_limited);
    EXPECT_EQ(outcome.kind, CheckOutcome::Kind::Failed);
    EXPECT_EQ(outcome.text,
              "the manifest's signature doesn't verify against SKV's update key (the signature doesn't match the "
              "signed bytes)");

    // The channel picks the file name. No signature is routed for this one, since the check ends
    // at the manifest's own failure.
    server.route("GET", "/preview.json", {404, "no"});
    outcome = verify_update_manifest(settings, UpdateChannel::Preview, "0.15.0", fetch_url_limited);
    EXPECT_EQ(outcome.text, server.base() + "/preview.json answered HTTP 404");
}

TEST(UpdateCheck, RefusesABodyPastOneMebibyte) {
    const test::TestSigner signer;
    test::HttpTestServer server;
    const UpdateSettings settings = signer.loopback_settings(server.base());
    std::string manifest = manifest_json("0.15.1");
    // Spaces after the closing brace are valid JSON, so the padding brings the body to exactly the
    // limit without changing its meaning. It is added before signing because the signature covers
    // every byte.
    manifest.resize(1'048'576, ' ');
    server.route("GET", "/stable.json", {200, manifest});
    server.route("GET", "/stable.json.sig", {200, signer.sign(manifest)});
    EXPECT_EQ(verify_update_manifest(settings, UpdateChannel::Stable, "0.15.0", fetch_url_limited).kind,
              CheckOutcome::Kind::Available);

    // One byte more, 1048577 in all. The signature served no longer fits this body, but the size
    // error comes first.
    manifest += ' ';
    server.route("GET", "/stable.json", {200, manifest});
    const CheckOutcome outcome = verify_update_manifest(settings, UpdateChannel::Stable, "0.15.0", fetch_url_limited);
    EXPECT_EQ(outcome.text, server.base() + "/stable.json is larger than 1048576 bytes");
}

TEST(UpdateCheck, ChecksTheManifestInOrder) {
    const test::TestSigner signer;
    // The second argument is the byte repeated through the key id: 0x17 gives the 1717171717171717
    // in the expected message.
    const test::TestSigner other(9, 0x17);
    const UpdateSettings settings = signer.loopback_settings("https://u.example");
    // An empty text means that only the kind is compared.
    struct Case {
        std::string manifest;
        std::string signature;
        CheckOutcome::Kind kind;
        std::string text;
    };
    const std::string not_json = "not json";
    // The running version is 0.15.0 in each row, so an equal version is up to date and a leading v
    // is accepted on a newer one. The rows whose body isn't JSON still report signature errors,
    // which shows that parsing comes later. In the last row the missing field is noticed at the
    // closing brace, the 51st character.
    const Case cases[] = {
        {manifest_json("0.15.0"), signer.sign(manifest_json("0.15.0")), CheckOutcome::Kind::UpToDate, "0.15.0"},
        {manifest_json("v0.15.1"), signer.sign(manifest_json("v0.15.1"), true), CheckOutcome::Kind::Available, ""},
        {manifest_json("0.15"), signer.sign(manifest_json("0.15")), CheckOutcome::Kind::Failed,
         "the manifest's version '0.15' isn't a semver version"},
        // Another key is refused by its id, before the bytes are read as JSON.
        {not_json, other.sign(not_json), CheckOutcome::Kind::Failed,
         "the manifest's signature doesn't verify against SKV's update key (it was made with key 1717171717171717, "
         "not with key 4242424242424242)"},
        {not_json, "\xFF\xFE", CheckOutcome::Kind::Failed, "the manifest's signature isn't text"},
        {not_json, "untrusted comment: x\n", CheckOutcome::Kind::Failed,
         "the manifest's signature doesn't decode (a signature has 4 lines, this one 1)"},
        {R"({"version":"0.16.0","url":"https://x","sha256":"a"})",
         signer.sign(R"({"version":"0.16.0","url":"https://x","sha256":"a"})"), CheckOutcome::Kind::Failed,
         "the manifest isn't valid (missing field `size` at line 1 column 51)"},
    };
    for (const Case& c : cases) {
        const CheckOutcome outcome = verify_update_manifest(
            settings, UpdateChannel::Stable, "0.15.0",
            fetch_from({{"https://u.example/stable.json", c.manifest}, {"https://u.example/stable.json.sig", c.signature}}));
        EXPECT_EQ(outcome.kind, c.kind) << c.manifest << ": " << outcome.text;
        if (!c.text.empty()) {
            EXPECT_EQ(outcome.text, c.text);
        }
    }
}

TEST(UpdateCheck, AllowsPlainHttpOnlyToLoopbackAndOnlyWhenAsked) {
    // The flag is what permits plain HTTP, and then only to loopback. The scheme is matched in
    // lower case only, and nothing has to follow it: the bare scheme passes here, while the
    // settings loader refuses it because cutting its slashes leaves 'https:'.
    const std::pair<std::pair<std::string, bool>, bool> urls[] = {
        {{"https://x", false}, true},           {{"https://", false}, true},
        {{"HTTPS://x", false}, false},          {{"http://127.0.0.1:80/a", false}, false},
        {{"http://127.0.0.1:80/a", true}, true}, {{"http://example.com/a", true}, false},
    };
    for (const auto& [url, allowed] : urls) EXPECT_EQ(is_update_url(url.first, url.second), allowed) << url.first;
}

}  // namespace
}  // namespace skv
