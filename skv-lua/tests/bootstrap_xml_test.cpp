/*
 * Loads small addon XML documents into a test Lua world and checks the frames, regions, templates,
 * scripts and messages that result. load_xml builds a document and returns the error that ended
 * it, or an empty text. The result is read back through Lua: lua runs one chunk, expect_cases a
 * list of chunks with the text each must return. Cases run in order in the same world, so a later
 * one sees the globals that earlier ones changed. Where messages() is called before a load and its
 * result dropped, the later read is left with the lines of that load.
 */
#include <gtest/gtest.h>

#include "frame_world_support.h"
#include "skv/core/world_state.h"
#include "skv/lua/load/addon_load.h"
#include "skv/lua/frames/frame_bridge.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::FrameWorld;

using BootstrapXml = FrameWorld;

// XOuter's first anchor names XLater, which is declared further down among its children. The
// anchor can resolve only if targets are looked up after the child frames exist.
TEST_F(BootstrapXml, BuildsFramesRegionsAndAnchors) {
    // A FontString's text attribute is first taken as the name of a global string. CANCEL must
    // exist before the load to become "Cancel"; NoSuchGlobalString has no global and stays as
    // written.
    lua("CANCEL = 'Cancel'");
    messages();
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XOuter" parent="UIParent" hidden="false" frameStrata="high">
    <Size x="100" y="50"/>
    <Anchors>
      <Anchor point="TOPLEFT" relativeTo="XLater" relativePoint="BOTTOMLEFT">
        <Offset><AbsDimension x="3" y="-4"/></Offset>
      </Anchor>
      <Anchor point="BOTTOM" relativeTo="XNever"/>
    </Anchors>
    <Layers>
      <Layer level="overlay" textureSubLevel="2">
        <Texture parentKey="Fill"/>
        <Texture parentKey="Sized"><Size x="5" y="5"/></Texture>
        <FontString parentKey="Label" text="CANCEL"/>
        <FontString parentKey="Plain" text="NoSuchGlobalString"/>
      </Layer>
    </Layers>
    <Frames>
      <Frame name="XNested" parentKey="Child" virtual="true" id="4"/>
      <Frame name="XLater"/>
    </Frames>
  </Frame>
</Ui>)"),
              "");
    auto lines = messages();
    // Results are joined without separators: "20OVERLAY2" is 2 points for Fill, 0 for Sized, the
    // layer OVERLAY and sublevel 2. A texture with neither size nor anchors is given two points,
    // and one with a size isn't. XNested is virtual but nested, so it has to be both a real frame
    // and a registered template.
    expect_cases({
        {"local p, r, rp, x, y = XOuter:GetPoint(1) return p .. r:GetName() .. rp .. x .. y", "TOPLEFTXLaterBOTTOMLEFT3-4"},
        {"return XOuter:GetNumPoints() .. XOuter:GetFrameStrata() .. XOuter:GetWidth()", "1HIGH100"},
        {"return XOuter.Fill:GetNumPoints() .. XOuter.Sized:GetNumPoints() .. XOuter.Fill:GetDrawLayer() .. select(2, XOuter.Fill:GetDrawLayer())",
         "20OVERLAY2"},
        {"return XOuter.Label:GetText() .. '/' .. XOuter.Plain:GetText()", "Cancel/NoSuchGlobalString"},
        {"return XNested:GetID() .. tostring(XOuter.Child == XNested) .. tostring(C_XMLUtil.GetTemplateInfo('XNested') ~= nil)",
         "4truetrue"},
    });
    EXPECT_EQ(count(lines, "Anchor target 'XNever' of XOuter doesn't exist; the anchor is dropped"), 1u);
    EXPECT_TRUE(contains(lines, "A/a.xml:8: Anchor target"));
}

// Objects of one template share its element (and its compiled scripts):
// what one object changes, or what the template gives it, must stay its own.
TEST_F(BootstrapXml, TemplateInstancesKeepTheirOwnValuesAndScripts) {
    messages();
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XShared" virtual="true" hidden="true">
    <Size x="30" y="20"/>
    <KeyValues><KeyValue key="label" value="template"/></KeyValues>
    <Layers><Layer><Texture parentKey="Icon"><Size x="4" y="4"/></Texture></Layer></Layers>
    <Scripts>
      <OnLoad>LOADS = (LOADS or 0) + 1 self.loadedAs = self:GetName()</OnLoad>
    </Scripts>
  </Frame>
  <Frame name="XFirst" inherits="XShared"/>
  <Frame name="XSecond" inherits="XShared"/>
</Ui>)"),
              "");
    lua("XThird = CreateFrame('Frame', 'XThird', UIParent, 'XShared')");
    // Only XFirst is changed, after all three objects exist. A value written through to the shared
    // element or to a sibling would appear in XSecond or XThird below.
    lua("XFirst.label = 'own' XFirst.Icon:SetWidth(9) XFirst:Show() XFirst:SetSize(1, 2)"
        " XFirst:SetScript('OnLoad', function() end)");
    // "944" is icon width 9 for XFirst and 4 for the others; "123020" is 1 by 2 and then 30 by 20.
    // XSecond and XThird must have different OnLoad functions although the script text is one, and
    // calling XSecond's once more raises LOADS from 3 to 4.
    expect_cases({
        {"return LOADS", "3"},
        {"return XFirst.loadedAs .. XSecond.loadedAs .. XThird.loadedAs", "XFirstXSecondXThird"},
        {"return XFirst.label .. XSecond.label .. XThird.label", "owntemplatetemplate"},
        {"return XFirst.Icon:GetWidth() .. XSecond.Icon:GetWidth() .. XThird.Icon:GetWidth()", "944"},
        {"return tostring(XFirst:IsShown()) .. tostring(XSecond:IsShown()) .. tostring(XThird:IsShown())",
         "truefalsefalse"},
        {"return XFirst:GetWidth() .. XFirst:GetHeight() .. XSecond:GetWidth() .. XSecond:GetHeight()", "123020"},
        {"return tostring(XSecond:GetScript('OnLoad') ~= XThird:GetScript('OnLoad'))", "true"},
        {"XSecond:GetScript('OnLoad')(XSecond) return LOADS .. XSecond.loadedAs", "4XSecond"},
        {"return tostring(XSecond.Icon ~= XThird.Icon) .. select('#', XSecond:GetRegions())", "true1"},
    });
    // Each object remembers the element it was built from; one made by
    // code remembers the line that asked for it.
    EXPECT_EQ(lua("return rawget(XFirst, '_source') .. ' ' .. rawget(XFirst.Icon, '_source')"), "A/a.xml:10 A/a.xml:5");
    // The leading @ is Lua's mark for a chunk named after a file, and it is dropped from the
    // recorded source.
    EXPECT_EQ(lua("local f = CreateFrame('Frame') return rawget(f, '_source')", "@A/code.lua"), "A/code.lua:1");
}

// What an inherits list resolves to is kept per list: every object naming
// the list must still get each template's values in order (an override
// deeper in the chain loses to one nearer the object, a later template in
// the list wins), and a template loaded after the list was first used must
// count for the objects built after it.
TEST_F(BootstrapXml, InheritsChainsKeepEveryOverrideAcrossObjects) {
    messages();
    // XTop inherits XMid, which inherits XBase: a comes from XTop, b from XMid and c from XBase.
    // Size merges by axis, so x is XMid's 20 while y stays XBase's 10. XOther stands outside the
    // chain and also sets a and b, so the two lists that join it to XTop in opposite orders must
    // give different values.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XBase" virtual="true" parentKey="FromBase">
    <Size x="10" y="10"/>
    <KeyValues><KeyValue key="a" value="base"/><KeyValue key="b" value="base"/><KeyValue key="c" value="base"/></KeyValues>
    <Layers><Layer><Texture parentKey="Icon"><Size x="1" y="1"/></Texture></Layer></Layers>
    <Scripts><OnLoad>self.order = (self.order or '') .. 'B'</OnLoad></Scripts>
  </Frame>
  <Frame name="XMid" virtual="true" inherits="XBase" parentKey="FromMid">
    <Size x="20"/>
    <KeyValues><KeyValue key="b" value="mid"/></KeyValues>
    <Scripts><OnLoad inherit="append">self.order = (self.order or '') .. 'M'</OnLoad></Scripts>
  </Frame>
  <Frame name="XTop" virtual="true" inherits="XMid">
    <KeyValues><KeyValue key="a" value="top"/></KeyValues>
  </Frame>
  <Frame name="XOther" virtual="true" parentKey="FromOther" parentArray="Others">
    <KeyValues><KeyValue key="a" value="other"/><KeyValue key="b" value="other"/></KeyValues>
  </Frame>
  <Frame name="XHolder">
    <Frames>
      <Frame name="XOne" inherits="XTop"/>
      <Frame name="XTwo" inherits="XTop"/>
      <Frame name="XOwnKey" inherits="XTop" parentKey="Own"/>
      <Frame name="XOtherLast" inherits="XTop, XOther"/>
      <Frame name="XOtherFirst" inherits="XOther, XTop"/>
      <Frame name="XEarly" inherits="XTop, XLate"/>
    </Frames>
  </Frame>
</Ui>)"),
              "");
    // XLate arrives after XEarly has already used the list "XTop, XLate". If the result kept for
    // that list weren't renewed, XAfter would miss the value of c and the key FromLate.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XLate" virtual="true" parentKey="FromLate">
    <KeyValues><KeyValue key="c" value="late"/></KeyValues>
  </Frame>
  <Frame name="XHolder2">
    <Frames><Frame name="XAfter" inherits="XTop, XLate"/></Frames>
  </Frame>
</Ui>)",
                       "A/b.xml"),
              "");
    lua("XByCode = CreateFrame('Frame', 'XByCode', XHolder2, 'XTop')");
    // append puts the inherited handler after the object's own, so XMid's M runs before XBase's B
    // and each object collects "MB". "20101true" is width 20, height 10, icon width 1 and two
    // distinct icons. FromMid ends at XEarly because XOne, XTwo, XOtherFirst and XEarly take that
    // key in turn. FromBase is nil, as XMid's parentKey replaces XBase's.
    expect_cases({
        {"return XOne.a .. XOne.b .. XOne.c .. XTwo.a .. XTwo.b .. XTwo.c", "topmidbasetopmidbase"},
        {"return XOne:GetWidth() .. XOne:GetHeight() .. XOne.Icon:GetWidth() .. tostring(XOne.Icon ~= XTwo.Icon)",
         "20101true"},
        {"return XOne.order .. XTwo.order .. XByCode.order", "MBMBMB"},
        // The last object of a key holds it; the last template of the list
        // that gives a key names it.
        {"return tostring(XHolder.FromMid == XEarly) .. tostring(XHolder.FromBase) .. tostring(XHolder.Own == XOwnKey)"
         " .. tostring(XHolder.FromOther == XOtherLast)",
         "truenil" "truetrue"},
        {"return XOtherLast.a .. XOtherLast.b .. XOtherFirst.a .. XOtherFirst.b", "otherothertopmid"},
        {"return #XHolder.Others .. tostring(XHolder.Others[1] == XOtherLast) .. tostring(XHolder.Others[2] == XOtherFirst)",
         "2truetrue"},
        // XLate wasn't loaded when XEarly was built; XAfter names the same
        // list after it was.
        {"return XEarly.c .. ' ' .. XAfter.c .. ' ' .. tostring(XHolder2.FromLate == XAfter)"
         " .. tostring(XHolder2.FromMid == XByCode)",
         "base late truetrue"},
        {"return tostring(XByCode.a) .. XByCode.b .. XByCode:GetWidth()", "topmid20"},
    });
    EXPECT_TRUE(contains(messages(), "Template 'XLate' isn't loaded"));
}

// Code builds many objects from one template: each must get its own
// $parent names, keys, regions in element order, anchors to its own
// children, the value nearest it in the chain, and the OnLoad order
// (children first, a prepended script after the template's), whatever the
// first object left behind.
TEST_F(BootstrapXml, ObjectsMadeByCodeFromOneTemplateKeepTheirOwnNamesKeysAndOrder) {
    // XRow's icon anchors to $parent.Button, a child that its base template declares. The path
    // must start from the object being built, or XRowB's icon would hang on XRowA's button.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XRowBase" virtual="true">
    <Size x="10" y="10"/>
    <KeyValues><KeyValue key="kind" value="base"/><KeyValue key="size" value="7" type="number"/></KeyValues>
    <Layers>
      <Layer level="BACKGROUND">
        <Texture name="$parentBg" parentKey="Bg"/>
        <FontString name="$parentLabel" parentKey="Label" text="BASE"/>
      </Layer>
    </Layers>
    <Frames>
      <Button name="$parentButton" parentKey="Button">
        <Scripts><OnLoad>ROWLOG = ROWLOG .. 'button:' .. self:GetName() .. ','</OnLoad></Scripts>
      </Button>
    </Frames>
    <Scripts><OnLoad>ROWLOG = ROWLOG .. 'base:' .. self:GetName() .. ','</OnLoad></Scripts>
  </Frame>
  <Frame name="XRow" virtual="true" inherits="XRowBase">
    <KeyValues><KeyValue key="kind" value="row"/></KeyValues>
    <Layers>
      <Layer level="ARTWORK">
        <Texture name="$parentIcon" parentKey="Icon">
          <Size x="3" y="3"/>
          <Anchors><Anchor point="LEFT" relativeKey="$parent.Button" relativePoint="RIGHT" x="2"/></Anchors>
        </Texture>
      </Layer>
    </Layers>
    <Scripts><OnLoad inherit="prepend">ROWLOG = ROWLOG .. 'row:' .. self:GetName() .. ','</OnLoad></Scripts>
  </Frame>
</Ui>)"),
              "");
    // XRowA is altered before XRowB is made, so state kept from the first object would show in the
    // second. $parentA takes the name of holder, the parent passed to CreateFrame.
    lua("ROWLOG = '' local holder = CreateFrame('Frame', 'XRowHolder', UIParent)"
        " XRowA = CreateFrame('Frame', '$parentA', holder, 'XRow')"
        " XRowA.kind = 'changed' XRowA.Label:SetText('A')"
        " XRowB = CreateFrame('Frame', '$parentB', holder, 'XRow')");
    // prepend puts the inherited handler first, the reverse of append, so XRowBase logs before
    // XRow. Regions are base-first too: Bg, Label, then Icon. "ABASE103" is the changed label A,
    // the untouched BASE, width 10 and icon width 3.
    expect_cases({
        {"return ROWLOG",
         "button:XRowHolderAButton,base:XRowHolderA,row:XRowHolderA,button:XRowHolderBButton,base:XRowHolderB,"
         "row:XRowHolderB,"},
        {"return XRowA:GetName() .. ' ' .. XRowB:GetName() .. ' ' .. XRowB.kind .. XRowB.size .. XRowA.kind",
         "XRowHolderA XRowHolderB row7changed"},
        {"return tostring(XRowHolderBBg == XRowB.Bg) .. tostring(XRowHolderBLabel == XRowB.Label)"
         " .. tostring(XRowHolderBButton == XRowB.Button) .. tostring(XRowHolderBIcon == XRowB.Icon)"
         " .. tostring(XRowHolderAIcon == XRowA.Icon) .. tostring(XRowA.Icon ~= XRowB.Icon)",
         "truetruetruetruetruetrue"},
        {"local r = { XRowB:GetRegions() } return #r .. tostring(r[1] == XRowB.Bg) .. tostring(r[2] == XRowB.Label)"
         " .. tostring(r[3] == XRowB.Icon) .. select('#', XRowB:GetChildren())",
         "3truetruetrue1"},
        {"local p, r, rp, x = XRowB.Icon:GetPoint(1) return p .. tostring(r == XRowB.Button) .. rp .. x"
         " .. XRowB.Icon:GetDrawLayer() .. XRowB.Bg:GetDrawLayer()",
         "LEFTtrueRIGHT2ARTWORKBACKGROUND"},
        {"return XRowA.Label:GetText() .. XRowB.Label:GetText() .. XRowB:GetWidth() .. XRowB.Icon:GetWidth()", "ABASE103"},
    });
}

// The loader expands an element's name once, and CreateFrame expands what
// it is given again: only an expansion that holds no mark may skip the
// second, so a named ancestor whose name joins the text into a new mark
// still has it replaced.
TEST_F(BootstrapXml, ANameExpandedIntoANewParentMarkIsExpandedAgain) {
    // $pa holds no full mark and stays as it is. Its child $parentrent first becomes "$pa" plus
    // "rent", which reads "$parent" again, and the second expansion turns that into "$pa". Both
    // frames thus end with the same name.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XDollarHolder">
    <Frames>
      <Frame name="$pa" parentKey="Mid"><Frames><Frame name="$parentrent" parentKey="Kid"/></Frames></Frame>
      <Frame name="$parentPlain" parentKey="Plain"/>
      <Frame parentKey="Anon"><Frames><Frame name="$parentDeep" parentKey="Deep"/></Frames></Frame>
    </Frames>
  </Frame>
</Ui>)"),
              "");
    // Anon has no name, so $parentDeep looks past it to the nearest named ancestor and becomes
    // XDollarHolderDeep.
    expect_cases({
        {"return XDollarHolder.Mid:GetName() .. ' ' .. XDollarHolder.Mid.Kid:GetName()", "$pa $pa"},
        {"return XDollarHolder.Plain:GetName() .. ' ' .. XDollarHolder.Anon.Deep:GetName()",
         "XDollarHolderPlain XDollarHolderDeep"},
    });
}

TEST_F(BootstrapXml, ReportsWhatItDoesNotReadOncePerPlace) {
    messages();
    // The load must return no error although much of this can't be used: what SKV doesn't read is
    // reported and skipped, and the rest is still built. Order counts as well, since XSelf asks
    // for XLoop before the loader has met it.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XWarn" x="1" bogusAttr="2">
    <Bogus/>
  </Frame>
  <Frame name="XSelf" inherits="XLoop"/>
  <Frame name="XLoop" virtual="true" inherits="XLoop"/>
  <Texture name="XLoose"/>
  <Wibble/>
  <Frame virtual="true"/>
  <Frame name="XMissing" inherits="NoSuchTemplate" mixin="NoSuchMixin"/>
</Ui>)"),
              "");
    ASSERT_EQ(load_xml(R"(<Ui><Frame><Bogus/></Frame><Frame><Bogus/></Frame></Ui>)", "A/b.xml"), "");
    auto lines = messages();
    EXPECT_TRUE(contains(lines, "A/a.xml:3: <Bogus> in <Frame> isn't read by SKV"));
    EXPECT_TRUE(contains(lines, "A/a.xml:2: Attribute \"x\" on <Frame> isn't read by SKV"));
    EXPECT_TRUE(contains(lines, "A/a.xml:2: Attribute \"bogusAttr\" on <Frame> isn't read by SKV"));
    EXPECT_TRUE(contains(lines, "A/a.xml:7: <Texture> outside a frame's <Layers> is only valid as a template (virtual=\"true\"); it is skipped"));
    EXPECT_TRUE(contains(lines, "A/a.xml:8: <Wibble> isn't a frame or region type SKV knows; it and its children are skipped"));
    EXPECT_TRUE(contains(lines, "A/a.xml:9: A template (virtual or intrinsic) needs a name; this one is skipped"));
    EXPECT_TRUE(contains(lines, "Template 'NoSuchTemplate' isn't loaded (SKV doesn't load Blizzard's FrameXML templates); XMissing is built without it"));
    EXPECT_TRUE(contains(lines, "Mixin 'NoSuchMixin' of XMissing doesn't exist when it loads"));
    // The template is defined after its first use: the first frame is built without it.
    EXPECT_TRUE(contains(lines, "Template 'XLoop' isn't loaded"));
    EXPECT_EQ(count(lines, "A/b.xml:1: <Bogus> in <Frame> isn't read by SKV"), 1u);
    // By now XLoop is loaded, so using it follows its inherits list back to itself, and the chain
    // must stop with one message. The name is asked for as xloop but reported as XLoop, the
    // spelling of its definition.
    ASSERT_EQ(load_xml(R"(<Ui><Frame name="XSelf2" inherits="xloop"/></Ui>)", "A/c.xml"), "");
    lines = messages();
    EXPECT_EQ(count(lines, "Template 'XLoop' inherits itself"), 1u);
}

TEST_F(BootstrapXml, RelativeKeysAndMaskedTexturesWalkDottedKeyPaths) {
    messages();
    // Inner is declared before Side, so its LEFT anchor needs the sibling's key to be set by the
    // time anchors resolve. In Nope.Deeper the first key is already missing, and the walk has to
    // stop there with a message, because indexing nil is an error in Lua.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XPath">
    <Layers>
      <Layer>
        <Texture parentKey="Icon"/>
        <MaskTexture parentKey="IconMask">
          <MaskedTextures><MaskedTexture childKey="Icon"/></MaskedTextures>
        </MaskTexture>
        <MaskTexture parentKey="LostMask">
          <MaskedTextures><MaskedTexture childKey="Nope.Deeper"/></MaskedTextures>
        </MaskTexture>
      </Layer>
    </Layers>
    <Frames>
      <Frame parentKey="Inner">
        <Anchors>
          <Anchor point="LEFT" relativeKey="$parent.Side"/>
          <Anchor point="RIGHT" relativeKey="$parent.Nope.Deeper"/>
        </Anchors>
      </Frame>
      <Frame parentKey="Side"/>
    </Frames>
  </Frame>
</Ui>)"),
              "");
    auto lines = messages();
    // Inner keeps one point, as the RIGHT anchor is dropped. The mask is read from the texture's
    // side, which shows that MaskedTexture attached it to Icon.
    expect_cases({
        {"return XPath.Icon:GetNumMaskTextures() .. tostring(XPath.Icon:GetMaskTexture(1) == XPath.IconMask)", "1true"},
        {"local p, r = XPath.Inner:GetPoint(1) return XPath.Inner:GetNumPoints() .. p .. tostring(r == XPath.Side)",
         "1LEFTtrue"},
    });
    EXPECT_TRUE(contains(lines, "MaskedTexture 'Nope.Deeper' of "));
    EXPECT_TRUE(contains(lines, "Anchor target '$parent.Nope.Deeper' of "));
}

TEST_F(BootstrapXml, ATemplateNamedTwiceInItsOwnInheritsStillEnds) {
    // The list names the template itself twice. Following each entry would start the same two
    // again, so the walk must notice that XDouble is already being resolved. Both entries together
    // give one message, and OnLoad runs once for the user.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XDouble" virtual="true" inherits="XDouble, XDouble" parentKey="Twice">
    <Scripts><OnLoad>DOUBLE_LOADS = (DOUBLE_LOADS or 0) + 1</OnLoad></Scripts>
  </Frame>
  <Frame name="XDoubleUser" inherits="XDouble"/>
</Ui>)"),
              "");
    EXPECT_EQ(count(messages(), "Template 'XDouble' inherits itself"), 1u);
    EXPECT_EQ(lua("return DOUBLE_LOADS .. tostring(C_XMLUtil.GetTemplateInfo('XDouble') ~= nil)"), "1true");
}

TEST_F(BootstrapXml, OnLoadRunsChildrenFirstWithParentKeysInPlace) {
    // The child is stored under its parentKey before its OnLoad, and the parent's OnLoad waits for
    // its children, so a parent's OnLoad may already use self.Kid. OnShow follows once the frame
    // is finished.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XParent">
    <Frames>
      <Frame parentKey="Kid">
        <Scripts><OnLoad>ORDER = (ORDER or '') .. 'kid' .. tostring(self:GetParent().Kid == self) .. ','</OnLoad></Scripts>
      </Frame>
    </Frames>
    <Scripts>
      <OnLoad>ORDER = (ORDER or '') .. 'parent,'</OnLoad>
      <OnShow>ORDER = (ORDER or '') .. 'show'</OnShow>
    </Scripts>
  </Frame>
</Ui>)"),
              "");
    EXPECT_EQ(lua("return ORDER"), "kidtrue,parent,show");
}

// After its OnLoad, a finished object runs its visibility hook and OnShow
// only when it is visible then: not under a hidden parent, not when its
// OnLoad hid it; an OnShow its OnLoad set runs, and an edit box's hook
// (its focus) runs before its OnShow.
TEST_F(BootstrapXml, FinishedObjectsShowOnlyWhenVisibleAfterTheirOnLoad) {
    // Each OnShow appends its own word to SHOWN, so a handler that runs when it shouldn't leaves a
    // trace. XUnderHidden isn't hidden itself; its parent's state is what keeps its OnShow from
    // running.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XHiddenParent" hidden="true">
    <Frames>
      <Frame name="XUnderHidden">
        <Scripts><OnShow>SHOWN = (SHOWN or '') .. 'underHidden,'</OnShow></Scripts>
      </Frame>
      <EditBox name="XHiddenEdit"/>
    </Frames>
  </Frame>
  <Frame name="XHidesItself">
    <Scripts>
      <OnLoad>self:Hide()</OnLoad>
      <OnShow>SHOWN = (SHOWN or '') .. 'hidesItself,'</OnShow>
    </Scripts>
  </Frame>
  <Frame name="XSetsOnShow">
    <Scripts>
      <OnLoad>self:SetScript('OnShow', function() SHOWN = (SHOWN or '') .. 'setInOnLoad,' end)</OnLoad>
    </Scripts>
  </Frame>
  <EditBox name="XShownEdit">
    <Scripts><OnShow>SHOWN = (SHOWN or '') .. 'edit' .. tostring(self:HasFocus()) .. ','</OnShow></Scripts>
  </EditBox>
</Ui>)"),
              "");
    // Two of the four handlers run. XShownEdit logs "edittrue" because it already has the focus
    // when its OnShow starts, while XHiddenEdit doesn't hold it.
    EXPECT_EQ(lua("return SHOWN .. tostring(XHiddenEdit:HasFocus())"), "setInOnLoad,edittrue,false");
}

TEST_F(BootstrapXml, TemplatesScriptsAndKeyValues) {
    // The type of a KeyValue decides what is stored: TRUE becomes a boolean despite its capitals,
    // and string.upper is followed as a dotted path to the function itself, which the test then
    // calls.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Button name="XButtonTemplate" virtual="true" parentKey="FromTemplate">
    <KeyValues>
      <KeyValue key="count" value="3" type="number"/>
      <KeyValue key="flag" value="TRUE" type="boolean"/>
      <KeyValue key="ref" value="string.upper" type="global"/>
    </KeyValues>
    <Scripts>
      <OnClick>CLICKS = (CLICKS or '') .. 'template,'</OnClick>
      <OnLoad>LOADS = (LOADS or 0) + 1</OnLoad>
    </Scripts>
    <Size x="20" y="10"/>
  </Button>
  <Button name="XUser" inherits="xbuttontemplate">
    <Scripts>
      <OnClick inherit="prepend">CLICKS = (CLICKS or '') .. 'own:' .. button .. tostring(down) .. ','</OnClick>
    </Scripts>
  </Button>
  <Button name="XBroken">
    <Scripts><OnClick function="NoSuchFunction"/><OnEnter method="Missing"/></Scripts>
  </Button>
  <Button name="XPlainTemplate" virtual="true">
    <Scripts><OnClick>PLAIN = true</OnClick></Scripts>
  </Button>
  <Button name="XBrokenUser" inherits="XPlainTemplate">
    <Scripts><OnClick method="Missing" inherit="append"/></Scripts>
  </Button>
  <Button name="XAppender" inherits="XPlainTemplate">
    <Scripts><OnClick inherit="append">ORDER = PLAIN and 'template first' or 'own first'</OnClick></Scripts>
  </Button>
</Ui>)"),
              "");
    auto lines = messages();
    // XUser's own OnClick is prepended, so the template's runs first; button and down are argument
    // names its body can use. LOADS is 1 after XUser and 2 after the CreateFrame call, so
    // "true220" is true, 2 and width 20. A missing method is an error when the script runs, not
    // when it is set. PLAIN is cleared before XAppender's click, so "own first" shows that append
    // runs the object's own handler before the template sets PLAIN.
    expect_cases({
        {"XUser:GetScript('OnClick')(XUser, 'LeftButton', false) return CLICKS", "template,own:LeftButtonfalse,"},
        {"return XUser.count + 1 .. tostring(XUser.flag) .. XUser.ref('a') .. LOADS", "4trueA1"},
        {"local p = CreateFrame('Frame') local b = CreateFrame('Button', nil, p, 'XButtonTemplate')"
         " return tostring(p.FromTemplate == b) .. LOADS .. b:GetWidth()",
         "true220"},
        {"local ok, err = pcall(function() XBroken:GetScript('OnEnter')(XBroken) end) return err", "A/a.lua:1: XBroken has no method 'Missing' for its OnEnter script"},
        {"local ok, err = pcall(function() XBrokenUser:GetScript('OnClick')(XBrokenUser) end) return err",
         "A/a.lua:1: XBrokenUser has no method 'Missing' for its OnClick script"},
        {"PLAIN = nil XAppender:GetScript('OnClick')(XAppender) return ORDER .. ' ' .. tostring(PLAIN)",
         "own first true"},
        {"local t = C_XMLUtil.GetTemplateInfo('XBUTTONTEMPLATE') return t.type .. t.width .. t.height .. #t.keyValues .. t.sourceLocation",
         "Button20103A/a.xml:2"},
    });
    // A named function is looked up at load, unlike a method: when it is missing, the script is
    // left unset and this message says so.
    EXPECT_TRUE(contains(lines, "OnClick function=\"NoSuchFunction\" isn't defined when XBroken loads; the script isn't set"));
}

TEST_F(BootstrapXml, ATemplatesParentKeyIsSetBeforeItsOnLoad) {
    // The font asks for the name of a global function that SKV itself uses. The loader must refuse
    // it, or the function would be replaced by a font object; its type is read afterwards to see
    // that it is still a function.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XKeyed" virtual="true" parentKey="Foo">
    <Scripts><OnLoad>SEEN = tostring(self:GetParent().Foo == self)</OnLoad></Scripts>
  </Frame>
  <Font name="__SKV_FireEvent" height="12"/>
</Ui>)"),
              "");
    EXPECT_EQ(lua("local p = CreateFrame('Frame') CreateFrame('Frame', nil, p, 'XKeyed') return SEEN .. type(__SKV_FireEvent)"),
              "truefunction");
    EXPECT_TRUE(contains(messages(), "Font name '__SKV_FireEvent' is reserved for SKV's engine globals"));
}

TEST_F(BootstrapXml, TemplateNamesMatchIgnoringCaseAndTheFirstDefinitionWins) {
    // The two templates differ in case and size. Width 1 for both users means that the first was
    // kept; 2 would mean that the later one replaced it.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XCase" virtual="true"><Size x="1" y="1"/></Frame>
  <Frame name="xcase" virtual="true"><Size x="2" y="2"/></Frame>
  <Frame name="XCaseUser" inherits="XCASE"/>
</Ui>)"),
              "");
    EXPECT_EQ(lua("return XCaseUser:GetWidth() .. CreateFrame('Frame', nil, nil, 'xCaSe'):GetWidth()"), "11");
}

TEST_F(BootstrapXml, ScriptErrorsNameTheXmlLines) {
    ASSERT_EQ(load_xml("<Ui>\n<Frame name=\"XErr\">\n<Scripts>\n<OnShow>\nerror('boom')\n</OnShow>\n</Scripts>\n</Frame>\n</Ui>"),
              "");
    // A shown frame runs OnShow when its load ends, so the error has already happened once.
    // load_xml still returned an empty text, since a handler's error is reported and doesn't end
    // the load. Dropping those lines leaves the ones from the Hide and Show below.
    messages();
    lua("XErr:Hide() XErr:Show()");
    auto lines = messages();
    EXPECT_TRUE(contains(lines, "A/a.xml:5: boom")) << (lines.empty() ? "" : lines[0]);
}

TEST_F(BootstrapXml, IntrinsicPostcallRunsAfterTheInstanceHandler) {
    ASSERT_EQ(load_xml(R"(<Ui>
  <Button name="XIntrinsic" intrinsic="true">
    <Scripts><OnClick intrinsicOrder="postcall">CLICKS = (CLICKS or '') .. 'intrinsic,'</OnClick></Scripts>
  </Button>
  <XIntrinsic name="XUsesIntrinsic"/>
</Ui>)"),
              "");
    // SetScript replaces just the instance's handler. After SetScript with nil, GetScript still
    // returns a function, which runs the intrinsic part. CLICKS is reset in the second case, as
    // the first one left text in it.
    expect_cases({
        {"XUsesIntrinsic:SetScript('OnClick', function() CLICKS = (CLICKS or '') .. 'own,' end)"
         " XUsesIntrinsic:GetScript('OnClick')(XUsesIntrinsic) return CLICKS",
         "own,intrinsic,"},
        {"CLICKS = '' XUsesIntrinsic:SetScript('OnClick', nil) XUsesIntrinsic:GetScript('OnClick')(XUsesIntrinsic) return CLICKS",
         "intrinsic,"},
        {"local f = CreateFrame('XIntrinsic') return f:GetObjectType()", "Button"},
    });
}

// Objects of one top-level element share the context of each template
// file they use: an intrinsic template's mark must not reach a plain
// template of the same file.
TEST_F(BootstrapXml, AnIntrinsicTemplateMarksOnlyItsOwnScripts) {
    // The plain button stands between two intrinsic ones, so a mark left over from A would reach
    // B, and one wiped by B would be missing for C.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Button name="XIntrinsicKind" intrinsic="true">
    <Scripts><OnClick intrinsicOrder="postcall">CLICKS = (CLICKS or '') .. 'intrinsic,'</OnClick></Scripts>
  </Button>
  <Button name="XPlainKind" virtual="true">
    <Scripts><OnClick>CLICKS = (CLICKS or '') .. 'plain,'</OnClick></Scripts>
  </Button>
  <Frame name="XKinds">
    <Frames>
      <XIntrinsicKind parentKey="A"/>
      <Button parentKey="B" inherits="XPlainKind"/>
      <XIntrinsicKind parentKey="C"/>
    </Frames>
  </Frame>
</Ui>)"),
              "");
    // On B, SetScript replaces the template's handler entirely, so B logs just its own letter. A
    // leaked mark would add "plain," after it.
    expect_cases({
        {"CLICKS = '' for _, k in ipairs({ 'A', 'B', 'C' }) do"
         " XKinds[k]:SetScript('OnClick', function() CLICKS = CLICKS .. k .. ',' end)"
         " XKinds[k]:GetScript('OnClick')(XKinds[k]) end return CLICKS",
         "A,intrinsic,B,C,intrinsic,"},
    });
}

TEST_F(BootstrapXml, AttributesAndInsets) {
    // Booleans are read without regard to case, and registerForDrag is split at the comma with the
    // space removed.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XAttrs" movable="true" enableMouse="TRUE" toplevel="false" alpha="0.5" registerForDrag="LeftButton, RightButton">
    <HitRectInsets left="1" right="2" top="3" bottom="4"/>
    <Attributes>
      <Attribute name="type" value="spell"/>
      <Attribute name="n" value="5" type="number"/>
    </Attributes>
  </Frame>
</Ui>)"),
              "");
    // In Lua + binds tighter than the joining dots, so "spell6" is spell joined to the sum 5 + 1.
    expect_cases({
        {"return tostring(XAttrs:IsMovable()) .. tostring(XAttrs:IsMouseEnabled()) .. tostring(XAttrs:IsToplevel()) .. XAttrs:GetAlpha()",
         "truetruefalse0.5"},
        {"return table.concat({ XAttrs:GetHitRectInsets() }, ',') .. ' ' .. table.concat(XAttrs._dragButtons, ',')",
         "1,2,3,4 LeftButton,RightButton"},
        {"return XAttrs:GetAttribute('type') .. XAttrs:GetAttribute('n') + 1", "spell6"},
    });
}

TEST_F(BootstrapXml, ALuaErrorWhileBuildingEndsTheLoadAndRestoresState) {
    // Writing the parentKey k into XTrap raises an error inside the build itself, not in a script
    // handler, and such an error does end the load. Level 0 keeps Lua from adding a position, so
    // the text can be compared exactly.
    lua("XTrap = setmetatable({}, { __newindex = function() error('trap sprung', 0) end })");
    std::string error = load_xml(R"(<Ui><Frame name="XFirst"/><Frame parent="XTrap" parentKey="k"/><Frame name="XAfter"/></Ui>)");
    EXPECT_EQ(error, "trap sprung");
    // XFirst was finished before the error and stays; XAfter is never reached. The depth, location
    // and text hold must be back at 0, nil and 0 on the error path too, or a following load would
    // start from the state of the failed one.
    EXPECT_EQ(lua("return tostring(XFirst ~= nil) .. tostring(XAfter) .. __SKV_XmlBuildDepth .. tostring(__SKV_XmlLocation) .. __SKV_TextChangeHold"),
              "truenil0nil0");
}

TEST_F(BootstrapXml, AnAddonLoadCopiesItsFramesIntoTheFrameStore) {
    // The order is fixed: begin_addon_load gives the context, the addon's files run against it in
    // turn, and finish_addon_load takes it over by move, after which it must not be used. core.lua
    // runs first because ui.xml names its MyAddonFrame as parent.
    auto context = begin_addon_load(world, "MyAddon");
    ASSERT_TRUE(context);
    run_addon_lua_file(world, *context, "MyAddon/core.lua",
                       "local f = CreateFrame('Frame', 'MyAddonFrame', UIParent) f:SetSize(30, 20) f:SetPoint('CENTER')\n"
                       "f:RegisterEvent('ADDON_LOADED') f:SetScript('OnEvent', function(self, e, name) LOADED = name end)\n"
                       "f:CreateTexture('MyAddonTexture')\n"
                       "pcall(CreateFrame, 'Frame', 'MyAddonGuarded')");
    auto document = parse_xml_document(R"(<Ui>
  <Button name="MyAddonButton" parent="MyAddonFrame"><Size x="5" y="6"/><Anchors><Anchor point="TOP"/></Anchors></Button>
</Ui>)",
                                       "MyAddon/ui.xml");
    ASSERT_TRUE(document);
    // The lambda refers to document and turns its elements into Lua tables when it is called, so
    // the document has to live until then.
    run_addon_xml_file(world, *context, "MyAddon/ui.xml",
                       [&](lua_State* L) { return xml_elements_to_lua(L, document->children); });
    FrameLayoutDag store;
    auto errors = finish_addon_load(world, std::move(*context), [&](lua_State* L, int list) {
        BridgeFunctions functions = push_bridge_functions(L);
        // The list ends at its first nil. Each pass pops the value it pushed, the nil included, so
        // the stack doesn't grow, and the frame's table is on top when lua_gettop names it by
        // absolute index.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, list, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            read_frame_table(store, L, lua_gettop(L), functions, false);
            lua_pop(L, 1);
        }
    });
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    // core.lua registered for ADDON_LOADED, so by the end of the load its handler must have run
    // with the addon's name.
    EXPECT_EQ(lua("return LOADED"), "MyAddon");
    const FrameRecord* frame = store.find("MyAddonFrame");
    const FrameRecord* button = store.find("MyAddonButton");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(frame->source, "MyAddon/core.lua:1");
    // Made through our own helpers or a protected call, a frame still
    // names the addon line that asked for it.
    for (const auto& [name, source] : {std::pair{"MyAddonTexture", "MyAddon/core.lua:3"},
                                       std::pair{"MyAddonGuarded", "MyAddon/core.lua:4"}}) {
        const FrameRecord* made = store.find(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->source, source) << name;
    }
    EXPECT_EQ(frame->addon, std::optional<std::string>("MyAddon"));
    EXPECT_EQ(frame->width, 30.0f);
    EXPECT_EQ(frame->level, 1u);
    EXPECT_EQ(button->frame_type, FrameType::Button);
    EXPECT_EQ(button->parent, std::optional<std::string>("MyAddonFrame"));
    EXPECT_EQ(button->source, "MyAddon/ui.xml:2");
    EXPECT_EQ(button->level, 2u);
    // The XML anchor gives just a point, so its target falls back to the parent, MyAddonFrame.
    ASSERT_EQ(button->anchors.size(), 1u);
    EXPECT_EQ(button->anchors[0].relative_to, "MyAddonFrame");
    EXPECT_EQ(store.find("UIParent"), nullptr) << "only the frames of the load are copied";
}

// Without Blizzard's UI its start-up templates and fonts are still there to
// inherit, as its XML gives them: parts by key and by $parent name, sizes,
// mixins and the handlers of the world's own functions; the engine's own
// frame types and the world's Lua templates stay its own.
TEST_F(BootstrapXml, BlizzardsStartUpTemplatesAndFontsAreThereWhenItsUiIsOff) {
    messages();
    ASSERT_EQ(load_xml(R"(<Ui><CheckButton name="XPet" parent="UIParent" inherits="PetActionButtonTemplate"/></Ui>)"), "");
    // XItem names no template: the type ItemButton alone has to bring the icon and the count, and
    // GetObjectType then gives Button.
    lua("XAction = CreateFrame('CheckButton', 'XAction', UIParent, 'ActionButtonTemplate')"
        " XItem = CreateFrame('ItemButton', 'XItem', UIParent)"
        " XHandler = CreateFrame('Frame', nil, UIParent, 'SecureHandlerStateTemplate')");
    // The 45 in the first result is the button's width. In the font case the operands run left to
    // right: GetFonts lists Game72Font once, rawget shows that _G doesn't hold it yet, and the
    // plain read after it makes the font. Template lookups ignore case, and a font isn't a
    // template even under its @ name.
    expect_cases({
        {"return tostring(XAction.icon == XActionIcon) .. XAction:GetWidth() .. XAction.cooldown:GetObjectType()"
         " .. tostring(XAction.SpellHighlightAnim ~= nil) .. tostring(XAction:GetNormalTexture() ~= nil)",
         "true45Cooldowntruetrue"},
        {"return tostring(XPet.icon == XPetIcon) .. tostring(XPet.cooldown == XPetCooldown) .. XPet:GetObjectType()",
         "truetrueCheckButton"},
        {"return XItem:GetObjectType() .. tostring(XItem.icon == XItemIconTexture) .. tostring(XItem.Count == XItemCount)",
         "Buttontruetrue"},
        {"XHandler:SetFrameRef('bar', UIParent) XHandler:Execute('') return type(XHandler.WrapScript)", "function"},
        {"return NumberFontNormalSmallGray:GetObjectType() .. tostring(XAction.Name:GetFontObject() =="
         " GameFontHighlightSmallOutline)",
         "Fonttrue"},
        // A carried font is listed before it is made.
        {"local n = 0 for _, name in ipairs(GetFonts()) do if name == 'Game72Font' then n = n + 1 end end"
         " return n .. tostring(rawget(_G, 'Game72Font') == nil) .. Game72Font:GetObjectType()",
         "1trueFont"},
        {"return tostring(DoesTemplateExist('actionbuttontemplate')) .. tostring(DoesTemplateExist('NoSuchTemplate'))"
         " .. tostring(DoesTemplateExist('@Game72Font'))"
         " .. C_XMLUtil.GetTemplateInfo('ActionButtonTemplate').type",
         "truefalsefalseCheckButton"},
        {"local m = CreateFrame('ScrollingMessageFrame', nil, UIParent) m:AddMessage('x') return m:GetNumMessages()", "1"},
    });
    // Either message would mean that a carried template inherits, mixes in or anchors to something
    // the world doesn't have.
    const auto lines = messages();
    EXPECT_FALSE(contains(lines, "isn't loaded")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(contains(lines, "doesn't exist")) << ::testing::PrintToString(lines);
}

// Blizzard's chat frames are of its intrinsic ScrollingMessageFrame, an XML
// type on Frame whose behaviour is its Lua mixin; as with every intrinsic,
// a frame of it is of the intrinsic's base type, made in XML or by
// CreateFrame, and has the intrinsic's mixin.
TEST_F(BootstrapXml, AFrameOfAnIntrinsicTypeIsOfItsBaseType) {
    lua("TinyMessagesMixin = { AddMessage = function(self, text) self.last = text end }");
    // The first element gives the name of a built-in type to an intrinsic on Frame. From then on
    // the name means the intrinsic, so such objects have the type Frame and the mixin's
    // AddMessage, which stores its text in last. The mixin must exist before this load, since a
    // missing one is only reported.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="ScrollingMessageFrame" mixin="TinyMessagesMixin" intrinsic="true"/>
  <Button name="TinyIntrinsicButton" intrinsic="true"/>
  <ScrollingMessageFrame name="TinyChatFrame1" parent="UIParent"/>
  <TinyIntrinsicButton name="TinyButton1" parent="UIParent"/>
</Ui>)"),
              "");
    expect_cases({
        {"TinyChatFrame1:AddMessage('hi') return TinyChatFrame1:GetObjectType() .. ' ' .. TinyChatFrame1.last",
         "Frame hi"},
        {"return CreateFrame('ScrollingMessageFrame', nil, UIParent):GetObjectType()", "Frame"},
        {"return TinyButton1:GetObjectType() .. tostring(TinyButton1:IsObjectType('Button'))", "Buttontrue"},
    });
}

// With Blizzard's UI, its XML declares frames the world makes before it
// loads (UIParent, WorldFrame). The declaration builds onto the world's
// frame, of the type it declares: one UIParent, the root the host sizes to
// the screen and the frames made before stay under, and no second frame.
TEST_F(BootstrapXml, BlizzardsDeclarationOfAFrameTheWorldMadeBuildsOntoIt) {
    // The switch is set before hot_reload_vm, so that the reload makes its world with Blizzard's
    // UI on.
    world.set_blizzard_ui(true);
    world.hot_reload_vm(EngineWorldState{});
    // ENGINE_MADE copies the two _source texts now, because the load below overwrites them.
    // WORLD_MADE keeps the frame itself, so that identity can be compared afterwards.
    lua("EARLY = CreateFrame('Frame', 'TinyEarly', UIParent) WORLD_MADE = UIParent "
        "TinyParentMixin = { Marker = function() return 'mixed' end } "
        "ENGINE_MADE = UIParent._source .. ' ' .. WorldFrame._source");
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="UIParent" setAllPoints="true" protected="true" frameStrata="MEDIUM" mixin="TinyParentMixin">
    <Frames><Frame name="TinyUnder"/></Frames>
  </Frame>
  <WorldFrame name="WorldFrame" setAllPoints="true"/>
</Ui>)",
                       "Blizzard_UIParent/UIParent.xml"),
              "");
    // setAllPoints adds no anchor to UIParent, whose point count stays 0. The protection, the
    // mixin and the child TinyUnder do come from the declaration. The last case counts both names
    // in __SKV_FRAMES: a number above 2 would mean that a declaration had made a second frame.
    expect_cases({
        {"return tostring(UIParent == WORLD_MADE) .. ' ' .. UIParent._dagId .. ' ' .. UIParent:GetNumPoints()",
         "true UIParent 0"},
        {"return tostring(UIParent:IsProtected()) .. ' ' .. UIParent:Marker() .. ' ' .. UIParent:GetObjectType()",
         "true mixed Frame"},
        {"return tostring(TinyEarly:GetParent() == UIParent and TinyUnder:GetParent() == UIParent)", "true"},
        {"return WorldFrame:GetObjectType() .. ' ' .. WorldFrame._dagId", "WorldFrame WorldFrame"},
        // Each names the engine until the declaration names its own file,
        // and the world stays behind every frame of the interface.
        {"return ENGINE_MADE .. ' / ' .. UIParent._source .. ' ' .. WorldFrame._source",
         "Engine Engine / Blizzard_UIParent/UIParent.xml:2 Blizzard_UIParent/UIParent.xml:5"},
        {"return WorldFrame:GetFrameStrata() .. ' ' .. UIParent:GetFrameStrata()", "WORLD MEDIUM"},
        {"local n = 0 for _, f in ipairs(__SKV_FRAMES) do if f._name == 'UIParent' or f._name == 'WorldFrame' then "
         "n = n + 1 end end return n",
         "2"},
    });
}

}  // namespace
}  // namespace skv::lua
