/*
 * Feeds diff_api_docs two hand-filled ApiDocs, the older set first and the newer second, and
 * checks the changes it reports. Most tests pass the result through lines(), which writes each
 * change as one text, so a plain vector comparison checks kind, name, change and order together.
 * Functions, events, enum values and structure fields each have their own rule for when a removal
 * and an addition count as a rename, and the tests take them kind by kind. The last test checks
 * the helpers that split names and write signatures.
 */
#include "skv/app/patch_report/api_doc_diff.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

using lua::ApiDocs;
using lua::ApiFunctionDoc;
using lua::ApiParam;
using Kind = ApiChangeType::Kind;

ApiFunctionDoc fn(std::vector<ApiParam> arguments, std::vector<ApiParam> returns = {}) {
    return {std::move(arguments), std::move(returns)};
}

// Shared by many functions below so that their signatures are equal, which is the first condition
// for pairing a removed function with an added one.
const ApiParam kId{"id", "number", false};

// The changes as "kind name change[ from][ before->after]" lines.
std::vector<std::string> lines(const std::vector<ApiChange>& changes) {
    // Both tables are indexed by the enumerators' integer values, so their texts must stay in the
    // enumerators' order. A new enumerator needs its text here, or the lookup reads past the end.
    static const char* kKinds[] = {"function", "event", "enum", "structure", "constant"};
    static const char* kChanges[] = {"added", "removed", "renamed", "changed"};
    std::vector<std::string> out;
    for (const ApiChange& c : changes) {
        std::string line = std::string(kKinds[static_cast<int>(c.kind)]) + " " + c.name + " " +
                           kChanges[static_cast<int>(c.change.kind)];
        // A rename reads as the new name "renamed from" the old one, because the change carries
        // the new name in name and the old one in change.from.
        if (c.change.kind == Kind::Renamed) line += " from " + c.change.from;
        if (c.change.kind == Kind::Changed) line += " " + c.change.before + " -> " + c.change.after;
        // Checked here so that every test using lines() also checks that the diff leaves these two
        // lists empty.
        EXPECT_TRUE(c.through.empty() && c.uses.empty());
        out.push_back(line);
    }
    return out;
}

// Each of the five maps gets an entry, so the comparison of every kind runs and has to find its
// entry equal.
TEST(ApiDocDiff, IdenticalSetsGiveNoChanges) {
    ApiDocs docs;
    docs.functions["C_Map.GetMapInfo"] = fn({kId}, {{"info", "UiMapDetails", true}});
    docs.events["ZONE_CHANGED"] = {};
    docs.enums["UIMapType"] = {{"Zone", 3}};
    docs.structures["UiMapDetails"] = {{"name", "cstring", false}};
    docs.constants["Consts.MAX"] = "number";
    EXPECT_TRUE(diff_api_docs(docs, docs).empty());
    EXPECT_TRUE(diff_api_docs({}, {}).empty());
}

// A removed and an added function become one rename when their signatures are equal, they share
// the namespace or the base name, and neither has a second candidate. Otherwise both are reported
// separately.
TEST(ApiDocDiff, FunctionRenamesArePairedOnlyWhenUniqueBothWays) {
    struct Case {
        const char* what;
        std::map<std::string, ApiFunctionDoc> from;
        std::map<std::string, ApiFunctionDoc> to;
        std::vector<std::string> expected;
    };
    // Expected lines are sorted by name with additions and removals mixed, as in A.Four, A.One,
    // A.Three, A.Two. The last case differs from a rename only in the nilable flag of id, which is
    // enough to make the signatures unequal.
    const std::vector<Case> cases = {
        {"moved to another namespace", {{"A.Get", fn({kId})}}, {{"B.Get", fn({kId})}}, {"function B.Get renamed from A.Get"}},
        {"renamed within its namespace", {{"A.Old", fn({kId})}}, {{"A.New", fn({kId})}}, {"function A.New renamed from A.Old"}},
        {"different namespace and name", {{"A.Old", fn({kId})}}, {{"B.New", fn({kId})}},
         {"function A.Old removed", "function B.New added"}},
        {"two removed, two added look-alikes",
         {{"A.One", fn({kId})}, {"A.Two", fn({kId})}},
         {{"A.Three", fn({kId})}, {"A.Four", fn({kId})}},
         {"function A.Four added", "function A.One removed", "function A.Three added", "function A.Two removed"}},
        {"two removed for one added",
         {{"A.One", fn({kId})}, {"A.Two", fn({kId})}},
         {{"A.Three", fn({kId})}},
         {"function A.One removed", "function A.Three added", "function A.Two removed"}},
        {"no arguments and no returns is never paired", {{"A.Old", fn({})}}, {{"A.New", fn({})}},
         {"function A.New added", "function A.Old removed"}},
        {"global functions share the empty namespace", {{"OldGlobal", fn({kId})}}, {{"NewGlobal", fn({kId})}},
         {"function NewGlobal renamed from OldGlobal"}},
        {"a second added global prevents the pairing",
         {{"OldGlobal", fn({kId})}},
         {{"NewGlobal", fn({kId})}, {"OtherGlobal", fn({kId})}},
         {"function NewGlobal added", "function OldGlobal removed", "function OtherGlobal added"}},
        {"a method keeps its name on a new type", {{"FrameAPI:Show", fn({kId})}}, {{"RegionAPI:Show", fn({kId})}},
         {"function RegionAPI:Show renamed from FrameAPI:Show"}},
        {"different signature", {{"A.Old", fn({kId})}}, {{"A.New", fn({{"id", "number", true}})}},
         {"function A.New added", "function A.Old removed"}},
    };
    for (const Case& c : cases) {
        // New sets for each case, since a function left from an earlier case would be one more
        // candidate and could prevent a pairing.
        ApiDocs from;
        ApiDocs to;
        from.functions = c.from;
        to.functions = c.to;
        EXPECT_EQ(lines(diff_api_docs(from, to)), c.expected) << c.what;
    }
}

TEST(ApiDocDiff, ChangedSignaturesShowBothSides) {
    ApiDocs from;
    ApiDocs to;
    from.functions["C_Item.Count"] = fn({{"count", "number", false}});
    to.functions["C_Item.Count"] = fn({{"count", "number", true}});
    // Without returns the signature has no arrow of its own. In the expected line for Gain the
    // first arrow therefore separates before from after, and the second belongs to the new
    // signature. A return without a name is written as its type alone, here bool.
    from.functions["C_Item.Gain"] = fn({kId});
    to.functions["C_Item.Gain"] = fn({kId}, {{"", "bool", false}, {"name", "string", true}});
    EXPECT_EQ(lines(diff_api_docs(from, to)),
              (std::vector<std::string>{"function C_Item.Count changed (count: number) -> (count: number?)",
                                        "function C_Item.Gain changed (id: number) -> (id: number) -> (bool, name: string?)"}));
}

// BAG_UPDATE and CONTAINER_CHANGED have no part of their names in common and still pair, as the
// equal payload decides. Two empty payloads don't pair, and an event present on both sides is
// compared under its own name.
TEST(ApiDocDiff, EventsPairOnPayloadAlone) {
    ApiDocs from;
    ApiDocs to;
    from.events["BAG_UPDATE"] = {{"bagID", "number", false}};
    to.events["CONTAINER_CHANGED"] = {{"bagID", "number", false}};
    from.events["EMPTY_OLD"] = {};
    to.events["EMPTY_NEW"] = {};
    from.events["PAYLOAD"] = {kId};
    to.events["PAYLOAD"] = {};
    EXPECT_EQ(lines(diff_api_docs(from, to)),
              (std::vector<std::string>{"event CONTAINER_CHANGED renamed from BAG_UPDATE", "event EMPTY_NEW added",
                                        "event EMPTY_OLD removed", "event PAYLOAD changed (id: number) -> ()"}));

    // Now two added events carry the payload of BAG_UPDATE, so the rename splits into a removal
    // and two additions. In name order ANOTHER comes first and BAG_UPDATE second.
    to.events["ANOTHER"] = {{"bagID", "number", false}};
    EXPECT_EQ(lines(diff_api_docs(from, to)).front(), "event ANOTHER added");
    EXPECT_EQ(lines(diff_api_docs(from, to)).at(1), "event BAG_UPDATE removed");
}

TEST(ApiDocDiff, EnumerationsCompareValuesByNumber) {
    ApiDocs from;
    ApiDocs to;
    // Old and New share the number 1 and become a rename. Moves keeps its name and changes its
    // number. Expr has no number on either side and gives no line, and Gone and Fresh aren't
    // paired, as a missing number matches nothing.
    from.enums["Kind"] = {{"Old", 1}, {"Moves", 3}, {"Expr", std::nullopt}, {"Gone", std::nullopt}};
    to.enums["Kind"] = {{"New", 1}, {"Moves", 4}, {"Expr", std::nullopt}, {"Fresh", std::nullopt}};
    // The two enums have identical members but different names, and whole enums aren't paired as
    // renames.
    from.enums["Dropped"] = {{"A", 1}};
    to.enums["Brand"] = {{"A", 1}};
    EXPECT_EQ(lines(diff_api_docs(from, to)),
              (std::vector<std::string>{"enum Enum.Brand added", "enum Enum.Dropped removed", "enum Enum.Kind.Fresh added",
                                        "enum Enum.Kind.Gone removed", "enum Enum.Kind.Moves changed = 3 -> = 4",
                                        "enum Enum.Kind.New renamed from Enum.Kind.Old"}));

    // Only the new side loses its number, which counts as a change. Index 4 is the fifth line,
    // after Brand, Dropped, Kind.Fresh and Kind.Gone.
    to.enums["Kind"]["Moves"] = std::nullopt;
    EXPECT_EQ(lines(diff_api_docs(from, to)).at(4), "enum Enum.Kind.Moves changed = 3 -> an expression");
}

TEST(ApiDocDiff, StructureFieldsAndConstants) {
    ApiDocs from;
    ApiDocs to;
    // Fields are matched by name alone: old and new have the same type and are still reported as
    // removed and added. For kind, the nilable flag by itself makes the change from number to
    // number?.
    from.structures["Info"] = {{"id", "number", false}, {"kind", "number", false}, {"old", "string", false}};
    to.structures["Info"] = {{"id", "string", false}, {"kind", "number", true}, {"new", "string", false}};
    from.structures["Gone"] = {};
    from.constants["Consts.MAX"] = "1";
    to.constants["Consts.MAX"] = "2";
    to.constants["Consts.NEW"] = "3";
    // Field lists become maps, the later of two fields with one name kept.
    to.structures["Twice"] = {{"x", "number", false}, {"x", "string", false}};
    // Equals the field kept from the other side's list, so Twice gives no line in the expected
    // result.
    from.structures["Twice"] = {{"x", "string", false}};
    EXPECT_EQ(lines(diff_api_docs(from, to)),
              (std::vector<std::string>{"structure Gone removed", "structure Info.id changed number -> string",
                                        "structure Info.kind changed number -> number?", "structure Info.new added",
                                        "structure Info.old removed", "constant Constants.Consts.MAX changed 1 -> 2",
                                        "constant Constants.Consts.NEW added"}));
}

// Upper case sorts before lower case in byte order, so aBc precedes ab. The full stop sorts before
// the digit 2, so Info.a precedes Info2.
TEST(ApiDocDiff, SortsByKindThenNameInByteOrder) {
    ApiDocs from;
    ApiDocs to;
    to.constants["A"] = "1";
    to.structures["Info"] = {{"a", "number", false}};
    // Info exists on both sides, so just its new field is reported, while Info2 is new as a whole.
    from.structures["Info"] = {};
    to.structures["Info2"] = {};
    to.enums["E"] = {};
    to.events["EV"] = {};
    to.functions["abc"] = fn({});
    to.functions["aBc"] = fn({});
    to.functions["ab"] = fn({});
    EXPECT_EQ(lines(diff_api_docs(from, to)),
              (std::vector<std::string>{"function aBc added", "function ab added", "function abc added", "event EV added",
                                        "enum Enum.E added", "structure Info.a added", "structure Info2 added",
                                        "constant Constants.A added"}));
}

TEST(ApiDocDiff, NamesAndTexts) {
    EXPECT_EQ(api_namespace("C_Map.GetMapInfo"), "C_Map");
    EXPECT_EQ(api_base_name("C_Map.GetMapInfo"), "GetMapInfo");
    EXPECT_EQ(api_namespace("Frame:SetPoint"), "Frame");
    // The base name starts after the last separator, whether that is a full stop or a colon.
    EXPECT_EQ(api_base_name("A.B:C"), "C");
    EXPECT_EQ(api_namespace("print"), "");
    EXPECT_EQ(api_base_name("print"), "print");
    EXPECT_EQ(param_text({"count", "number", true}), "count: number?");
    EXPECT_EQ(param_text({"", "bool", false}), "bool");
    EXPECT_EQ(event_payload_text({}), "()");
    EXPECT_EQ(function_signature_text(fn({}, {})), "()");
}

}  // namespace
}  // namespace skv
