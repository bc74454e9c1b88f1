#include <gtest/gtest.h>

#include <algorithm>

#include "frame_world_support.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/world_operations.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::FrameWorld;

using BootstrapWidgets = FrameWorld;

TEST_F(BootstrapWidgets, EditBoxTextCursorAndSelection) {
    expect_cases({
        {"local e = CreateFrame('EditBox') e:SetText('hello') e:SetCursorPosition(2) e:Insert('XY')"
         " return e:GetText() .. ' ' .. e:GetCursorPosition()",
         "heXYllo 4"},
        {"local e = CreateFrame('EditBox') e:SetText('hello') e:HighlightText(1, 3) e:Insert('XY')"
         " return e:GetText() .. ' ' .. e:GetCursorPosition()",
         "hXYlo 3"},
        {"local e = CreateFrame('EditBox') e:SetText('hello') e:HighlightText(2, -1)"
         " local a, b = __SKV_EditBoxSelection(e) e:HighlightText(3, 3)"
         " return a .. '-' .. b .. ' ' .. tostring((__SKV_EditBoxSelection(e)))",
         "2-5 nil"},
        {"local e = CreateFrame('EditBox') e:SetMaxLetters(3) e:SetText('abcdef') local n = 0"
         " e:SetScript('OnTextChanged', function() n = n + 1 end) e:SetText('abcxyz') return e:GetText() .. n",
         "abc0"},
        {"local e = CreateFrame('EditBox') e:SetText('x') local n = 0"
         " e:SetScript('OnTextChanged', function() n = n + 1 end) e:SetText('x') e:SetText('y') return n",
         "1"},
        {"local e = CreateFrame('EditBox') e:SetNumeric(true) e:Hide() e:Show()"
         " return tostring(__SKV_WidgetInput(e._dagId, 'text', '12ab3')) .. e:GetText()",
         "true123"},
        {"local e = CreateFrame('EditBox') e:SetText('5') return e:GetNumber() + 1", "6"},
    });
}

// The box's text has a FontString region of its own, first of its regions:
// skins reach it only through GetRegions, and what they set on it is the box's.
TEST_F(BootstrapWidgets, EditBoxRegionsBeginWithItsTextFontString) {
    expect_cases({
        {"local e = CreateFrame('EditBox') e:CreateTexture() e:SetText('hex') local text, other = e:GetRegions()"
         " return text:GetObjectType() .. ' ' .. other:GetObjectType() .. ' ' .. e:GetNumRegions() .. ' '"
         " .. text:GetText() .. ' ' .. tostring(text:GetParent() == e) .. ' ' .. tostring(text == (e:GetRegions()))",
         "FontString Texture 2 hex true true"},
        {"local e = CreateFrame('EditBox') local text = e:GetRegions() text:SetFont('Fonts\\ARIALN.TTF', 14, '')"
         " text:SetTextColor(1, 0, 0) local _, size = e:GetFont() local r = e:GetTextColor()"
         " return size .. ' ' .. r .. ' ' .. tostring(rawget(text, '_text'))",
         "14 1 nil"},
    });
}

// A limit counts characters: a two-byte letter is never cut in half.
TEST_F(BootstrapWidgets, MaxLettersCountsCharactersNotBytes) {
    expect_cases({
        {"local e = CreateFrame('EditBox') e:SetMaxLetters(2) e:SetText('\\195\\169\\195\\169\\195\\169')"
         " return #e:GetText()",
         "4"},
        {"local e = CreateFrame('EditBox') e:SetMaxLetters(3) e:SetText('a\\226\\130\\172bc')"
         " return e:GetText() == 'a\\226\\130\\172b' and 'kept' or e:GetText()",
         "kept"},
        // More bytes than the limit, no more letters.
        {"local e = CreateFrame('EditBox') e:SetMaxLetters(3) e:SetText('\\195\\169b\\195\\169')"
         " return #e:GetText()",
         "5"},
        {"local e = CreateFrame('EditBox') e:SetMaxLetters(3) e:SetText('abc') return e:GetText()", "abc"},
        {"local e = CreateFrame('EditBox') e:SetMaxLetters(4) e:SetText('abcdefgh') return e:GetText()", "abcd"},
    });
}

TEST_F(BootstrapWidgets, FocusMovesWithEventsInOrder) {
    expect_cases({
        {"local log = {} local a = CreateFrame('EditBox') local b = CreateFrame('EditBox')"
         " a:SetScript('OnEditFocusLost', function() log[#log + 1] = 'lostA' end)"
         " b:SetScript('OnEditFocusGained', function() log[#log + 1] = 'gainedB' end)"
         " a:SetFocus() b:SetFocus() return table.concat(log, ',') .. ' ' .. tostring(GetCurrentKeyBoardFocus() == b)"
         " .. tostring(a:HasFocus())",
         "lostA,gainedB truefalse"},
        {"local b = GetCurrentKeyBoardFocus() b:Hide() return tostring(GetCurrentKeyBoardFocus())", "nil"},
    });
}

TEST_F(BootstrapWidgets, FirstShowFiresTextChangedOnTheNextTick) {
    expect_cases({
        {"LOG = {} BOX = CreateFrame('EditBox') BOX:SetScript('OnTextChanged', function(_, user) LOG[#LOG + 1] = tostring(user) end)"
         " return tostring(BOX:HasFocus()) .. #LOG",
         "true0"},
        {"__SKV_TickSimulation(0.01) __SKV_TickSimulation(0.01) return table.concat(LOG, ',')", "false"},
        {"local e = CreateFrame('EditBox') local n = 0 e:SetScript('OnTextChanged', function() n = n + 1 end)"
         " e:Hide() __SKV_TickSimulation(0.01) local before = n e:Show() __SKV_TickSimulation(0.01) return before .. n",
         "01"},
    });
}

TEST_F(BootstrapWidgets, SlidersSnapAndClamp) {
    expect_cases({
        {"local s = CreateFrame('Slider') s:SetMinMaxValues(0, 10) s:SetValueStep(3) s:SetValue(5) return s:GetValue()",
         "6"},
        {"local s = CreateFrame('Slider') s:SetMinMaxValues(0, 10) s:SetValueStep(3) s:SetValue(100) return s:GetValue()",
         "10"},
        {"local s = CreateFrame('Slider') s:SetMinMaxValues(0, 10) s:SetValueStep(3)"
         " __SKV_WidgetInput(s._dagId, 'value', 5) return s:GetValue()",
         "5"},
        {"local s = CreateFrame('Slider') s:SetMinMaxValues(0, 10) s:SetValue(5) local got"
         " s:SetScript('OnValueChanged', function(_, v, user) got = v .. tostring(user) end)"
         " s:SetMinMaxValues(0, 1) return got",
         "1false"},
        {"local s = CreateFrame('Slider') s:SetOrientation('vertical') return s:GetOrientation()", "vertical"},
    });
}

TEST_F(BootstrapWidgets, CheckButtonsClickAndTextures) {
    expect_cases({
        {"local c = CreateFrame('CheckButton') local seen, inner"
         " c:SetScript('OnClick', function(self) seen = self:GetChecked() self:Click() inner = self:GetChecked() end)"
         " c:Click() return tostring(seen) .. tostring(inner)",
         "truetrue"},
        {"local c = CreateFrame('CheckButton') c:Disable() return tostring(__SKV_WidgetInput(c._dagId, 'click'))"
         " .. tostring(c:GetChecked())",
         "falsefalse"},
        {"local c = CreateFrame('CheckButton') c:SetScript('OnClick', function() error('boom') end)"
         " local ok, err = pcall(c.Click, c) return tostring(ok) .. tostring(c._clicking)",
         "falsenil"},
        {"local b = CreateFrame('Button') b:SetNormalTexture('Interface\\\\A') b:SetPushedTexture('Interface\\\\B')"
         " b:SetButtonState('pushed') return tostring(b:GetNormalTexture()._shown) .. tostring(b:GetPushedTexture()._shown)"
         " .. b:GetButtonState()",
         "falsetruePUSHED"},
        {"local b = CreateFrame('Button') b:SetHighlightTexture(130) return b:GetHighlightTexture():GetBlendMode()"
         " .. b:GetHighlightTexture():GetDrawLayer()",
         "ADDHIGHLIGHT"},
        {"local b = CreateFrame('Button') local n = 0 b:SetScript('OnDisable', function() n = n + 1 end)"
         " b:Disable() b:Disable() b:SetEnabled(1) return n .. tostring(b:IsEnabled())",
         "1true"},
        {"local c = CreateFrame('CheckButton', 'MyCheck', UIParent, 'UICheckButtonTemplate')"
         " return tostring(MyCheckText == c.Text) .. tostring(c.text == c.Text) .. c.Text:GetPoint()",
         "truetrueLEFT"},
    });
}

TEST_F(BootstrapWidgets, TexturesKeepWhatTheyAreTold) {
    expect_cases({
        {"local t = UIParent:CreateTexture() t:SetTexture(136235.7) return t._texture .. ' ' .. type(t:GetTexture())",
         "136235 number"},
        {"local t = UIParent:CreateTexture() t:SetColorTexture(1, 0, 0) t:SetAtlas('') return #t._colorTexture", "4"},
        {"local t = UIParent:CreateTexture() return select(2, pcall(t.SetTexCoord, t, 1, 2, 3))",
         "Usage: Texture:SetTexCoord(left, right, top, bottom) or (ULx, ULy, LLx, LLy, URx, URy, LRx, LRy)"},
        {"local t = UIParent:CreateTexture() t:SetTexCoord(1, 2, 3, 4, 5, 6, 7, 8)"
         " return table.concat({ t:GetTexCoord() }, ',')",
         "1,2,3,4,5,6,7,8"},
        {"local t = UIParent:CreateTexture() t:SetSpriteSheetCell(6, 4, 4) return table.concat(t._texCoord, ',')",
         "0.25,0.5,0.25,0.5"},
        {"local f = CreateFrame('Frame') local t = f:CreateTexture() local m = f:CreateMaskTexture()"
         " t:AddMaskTexture(m) t:AddMaskTexture(m) return t:GetNumMaskTextures()",
         "1"},
        {"local t = CreateFrame('Texture') t:SetMask('Interface\\\\M') return tostring(t._fileMask)", "nil"},
        {"local t = UIParent:CreateTexture() t:SetVertexColor(0.5) return table.concat(t._color, ',')", "0.5,1,1,1"},
    });
}

TEST_F(BootstrapWidgets, StatusBarsAndScrollFrames) {
    expect_cases({
        {"local s = CreateFrame('StatusBar') s:SetStatusBarColor(1, 0, 0) s:SetStatusBarTexture('Interface\\\\Bar')"
         " return table.concat(s:GetStatusBarTexture()._color, ',')",
         "1,0,0,1"},
        {"local s = CreateFrame('StatusBar') s:SetMinMaxValues(0, 100) s:SetValue(50) local n = 0"
         " s:SetScript('OnValueChanged', function() n = n + 1 end) s:SetValue(50) s:SetMinMaxValues(0, 10)"
         " return n .. ' ' .. s:GetValue()",
         "0 10"},
        {"local s = CreateFrame('StatusBar') s:SetOrientation('vertical') return s:GetOrientation()", "VERTICAL"},
        {"local f = CreateFrame('ScrollFrame') f:SetVerticalScroll(-5) return f:GetVerticalScroll()", "-5"},
        {"local f = CreateFrame('ScrollFrame') local c = CreateFrame('Frame') f:SetScrollChild(c)"
         " local d = CreateFrame('Frame') f:SetScrollChild(d)"
         " return tostring(c:GetParent() == f) .. tostring(c._scrollFrame) .. tostring(d._scrollFrame == f)",
         "trueniltrue"},
    });
}

TEST_F(BootstrapWidgets, FontStringsTakeFontObjects) {
    expect_cases({
        {"Coloured = { GetFont = function() return 'Fonts\\\\A.TTF', 14, 'OUTLINE' end, _color = { 1, 0, 0, 1 } }"
         " local s = UIParent:CreateFontString() s:SetFontObject('Coloured') local path, size, flags = s:GetFont()"
         " return path .. size .. flags .. table.concat(s._color, ',')",
         "Fonts\\A.TTF14OUTLINE1,0,0,1"},
        {"Plain = { GetFont = function() return 'Fonts\\\\B.TTF', 10, '' end }"
         " local s = UIParent:CreateFontString() s:SetTextColor(0, 1, 0) s:SetFontObject(Plain)"
         " return table.concat(s._color, ',') .. ' ' .. s:GetFontHeight()",
         "0,1,0,1 10"},
        {"local s = UIParent:CreateFontString() s:SetFontHeight(20) s:SetTextHeight('x') return s:GetLineHeight()", "20"},
        {"local s = UIParent:CreateFontString() return tostring(s:CanWordWrap()) .. tostring(s:CanNonSpaceWrap())"
         " .. s:GetMaxLines() .. s:GetTextScale()",
         "truefalse01"},
    });
}

// A bad format is the caller's fault: the error names the caller's line and
// the method, never the setter's own code.
TEST_F(BootstrapWidgets, FormattedTextErrorsNameTheCaller) {
    expect_cases({
        {"local s = UIParent:CreateFontString() local ok, err = pcall(function() s:SetFormattedText(nil, 1) end)"
         " return err",
         "A/a.lua:1: bad argument #1 to 'SetFormattedText' (string expected, got nil)"},
        {"local b = CreateFrame('Button') local ok, err = pcall(function() b:SetFormattedText('%d', 'x') end)"
         " return err",
         "A/a.lua:1: bad argument #2 to 'SetFormattedText' (number expected, got string)"},
        {"local s = UIParent:CreateFontString() s:SetFormattedText('%d of %s', 3, 'x') return s:GetText()", "3 of x"},
    });
}

TEST_F(BootstrapWidgets, SimpleHTMLParsesBlocks) {
    expect_cases({
        {"local h = CreateFrame('SimpleHTML') h:SetText('<html><body><p>One<br/>two</p><p align=\"center\">Two</p></body></html>')"
         " local out = {} for _, b in ipairs(h:GetTextData()) do out[#out + 1] = b.type .. ':' .. b.text .. ':' .. b.align end"
         " return table.concat(out, '|')",
         "P:One|ntwo:CENTER|P:Two:CENTER"},
        {"local h = CreateFrame('SimpleHTML') h:SetText('<html><body><p>a &amp;lt; b &copy; c</p></body></html>')"
         " return h:GetTextData()[1].text",
         "a &lt; b &copy; c"},
        {"local h = CreateFrame('SimpleHTML') h:SetText('plain text') return #h._htmlBlocks .. h._htmlBlocks[1].type"
         " .. tostring((h:GetRegions()))",
         "1Pnil"},
        {"local h = CreateFrame('SimpleHTML') h:SetTextColor('h1', 1, 0, 0) return select(2, h:GetTextColor('H1'))"
         " .. select(2, h:GetTextColor())",
         "01"},
        {"local h = CreateFrame('SimpleHTML') h:SetJustifyH('left') local p = __SKV_SimpleHTMLTypeProxy(h, 'H2')"
         " p:SetJustifyH('right') return h:GetJustifyH('H2') .. h:GetJustifyH('H1')",
         "RIGHTLEFT"},
    });
    messages();
    lua("local h = CreateFrame('SimpleHTML') h:SetText('<html><body><p>x<img src=\"a\"/>y<img/></p></body></html>')");
    auto lines = messages();
    EXPECT_EQ(count(lines, "img isn't laid out by SKV; the text around it is"), 1u);
}

TEST_F(BootstrapWidgets, MessageFramesFadeAndStack) {
    expect_cases({
        {"__SKV_CLOCK_TIME = 0 MF = CreateFrame('MessageFrame') MF:SetSize(200, 40) MF:SetTimeVisible(2)"
         " MF:SetFadeDuration(1) MF:SetFadePower(2) MF:AddMessage('hello', nil, nil, nil, nil, 'm')"
         " return MF:GetFontStringByID('m')._alpha",
         "1"},
        {"__SKV_TickSimulation(2) return MF:GetFontStringByID('m')._alpha", "1"},
        {"__SKV_TickSimulation(0.5) return MF:GetFontStringByID('m')._alpha", "0.25"},
        {"return tostring(select(1, __SKV_MessageFramesWork()))", "true"},
        {"__SKV_TickSimulation(0.5) return tostring(MF:HasMessageByID('m')) .. tostring(__SKV_MESSAGE_FRAMES[MF])", "falsenil"},
        {"MF:AddMessage('a', 1, 0, 0, 1, 'a') MF:AddMessage('b') MF:AddMessage('a2', nil, nil, nil, nil, 'a')"
         " __SKV_LayOutMessageFrames() return MF._messages[#MF._messages].id .. ' ' .. MF._messages[#MF._messages].line:GetText()"
         " .. ' ' .. select(2, __SKV_MessageFramesWork())",
         "a a2 2"},
        {"local f = CreateFrame('MessageFrame') return f:GetInsertMode() .. tostring(f:GetFading()) .. f:GetTimeVisible()",
         "BOTTOMtrue0"},
    });
}

// A time that is not a number is taken as no number at all: no time
// visible (the messages stay), no fade duration, a fade power of 1. A shown
// frame's messages are laid out on every tick, and the tick goes on to the
// timers after them.
TEST_F(BootstrapWidgets, MessageFramesTakeATimeThatIsNotANumberAsNone) {
    const std::string added =
        " f:AddMessage('a') f:AddMessage('b') f:AddMessage('c') local fired C_Timer.After(1, function() fired = true end)"
        " C_SKV.AdvanceTime(3) __SKV_LayOutMessageFrames() local alpha = f._messages[1] and f._messages[1].line._alpha"
        " return f:GetTimeVisible() .. ' ' .. f:GetFadeDuration() .. ' ' .. f:GetFadePower() .. ' ' .. #f._messages"
        " .. ' ' .. tostring(alpha) .. ' ' .. tostring(fired)";
    const std::string frame = "local f = CreateFrame('MessageFrame', nil, UIParent) f:SetSize(200, 100) f:SetFading(true)";
    expect_cases({
        {frame + " f:SetTimeVisible(0/0) f:SetFadeDuration(1) f:SetFadePower(1)" + added, "0 1 1 3 1 true"},
        {frame + " f:SetTimeVisible(1) f:SetFadeDuration(0/0) f:SetFadePower(1)" + added, "1 0 1 0 nil true"},
        {frame + " f:SetTimeVisible(1) f:SetFadeDuration(4) f:SetFadePower(0/0)" + added, "1 4 1 3 0.5 true"},
        {frame + " f:SetTimeVisible(0/0) f:SetFadeDuration(0/0) f:SetFadePower(0/0)" + added, "0 0 1 3 1 true"},
    });
}

TEST_F(BootstrapWidgets, ModelScenesKeepCameraAndLight) {
    messages();
    expect_cases({
        {"local s = CreateFrame('ModelScene') s:SetCameraOrientationByYawPitchRoll(0, 0, 0)"
         " local f = { s:GetCameraForward() } local r = { s:GetCameraRight() } local u = { s:GetCameraUp() }"
         " return string.format('%g,%g,%g %g,%g,%g %g,%g,%g', f[1], f[2], f[3], r[1], r[2], r[3], u[1], u[2], u[3])",
         "1,0,-0 0,-1,0 0,0,1"},
        {"local s = CreateFrame('ModelScene') return s:GetCameraFieldOfView()", "0"},
        {"local s = CreateFrame('ModelScene') s:SetCameraPosition(1, 'x', 3) return table.concat({ s:GetCameraPosition() }, ',')",
         "1,0,3"},
        {"local s = CreateFrame('ModelScene') s:CreateActor() s:CreateActor() return s:GetNumActors()", "2"},
    });
    EXPECT_TRUE(contains(messages(), "ModelScene:GetCameraFieldOfView"));
}

TEST_F(BootstrapWidgets, CooldownsAndMapFrames) {
    expect_cases({
        {"local c = CreateFrame('Cooldown') c:SetCooldown(100, 10, 0.5) local s, d = c:GetCooldownTimes()"
         " return s .. ' ' .. d .. ' ' .. c:GetCooldownDuration() .. ' ' .. c:GetCooldownDisplayDuration()",
         "100000 10000 5000 10000"},
        {"__SKV_CLOCK_TIME = 10 local c = CreateFrame('Cooldown') c:SetCooldown(5, 20) c:Pause() __SKV_CLOCK_TIME = 13"
         " c:Resume() return (c:GetCooldownTimes()) .. tostring(c:IsPaused())",
         "8000false"},
        {"local f = CreateFrame('FogOfWarFrame') local n = 0 f:SetScript('OnUiMapChanged', function() n = n + 1 end)"
         " local before = tostring(f:GetUiMapID()) f:SetUiMapID(5) f:SetUiMapID(5) return before .. n",
         "nil1"},
        {"local u = CreateFrame('UnitPositionFrame') u:AddUnit('player', 'A', 10, 10) u:AddUnit('party1', 'B')"
         " local n = #u._mapUnits u:ClearUnits() return n .. #u._mapUnits .. select('#', u:GetMouseOverUnits())",
         "200"},
        {"return tostring(IsUnitModelReadyForUI('player'))", "false"},
        {"local c = CreateFrame('ColorSelect') local t = c:CreateTexture() c:SetColorWheelTexture(t)"
         " local same = c:GetColorWheelTexture() == t c:ClearColorWheelTexture() return tostring(same) .. tostring(c:GetColorWheelTexture())",
         "truenil"},
    });
}

// Text set while an XML element is built is announced once per box, after
// the whole element, in the order the boxes first changed.
TEST_F(BootstrapWidgets, TextChangesDuringAnXmlLoadWaitForTheElement) {
    lua("LOG = {} function LOGGER(self) LOG[#LOG + 1] = self:GetName() .. ':' .. self:GetText() .. ':' .. #LOG end");
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XHost">
    <Frames>
      <EditBox name="XFirst"><Scripts><OnTextChanged function="LOGGER"/></Scripts></EditBox>
      <EditBox name="XSecond"><Scripts><OnTextChanged function="LOGGER"/></Scripts></EditBox>
    </Frames>
    <Scripts>
      <OnLoad>XSecond:SetText("b") XFirst:SetText("a") XSecond:SetText("bb") LOG[#LOG + 1] = "loaded"</OnLoad>
    </Scripts>
  </Frame>
</Ui>)"),
              "");
    EXPECT_EQ(lua("return table.concat(LOG, ',')"), "loaded,XSecond:bb:1,XFirst:a:2");
}

TEST_F(BootstrapWidgets, GridListsPlaceRowsOfFrames) {
    expect_cases({
        {"local box = CreateFrame('Frame', nil, UIParent, 'WowScrollBoxList') box:SetSize(200, 100)"
         " local view = CreateScrollBoxListGridView(3) view:SetElementSize(50, 20) view:SetElementInitializer('Frame')"
         " box:Init(view) box:SetDataProvider(CreateIndexRangeDataProvider(10)) local f = box:GetFrames()"
         " local _, _, _, x, y = f[5]:GetPoint(1) return #f .. ' ' .. box:GetDerivedExtent() .. ' ' .. x .. ',' .. y"
         " .. ' ' .. f[5]:GetWidth()",
         "10 80 50,-20 50"},
        {"local view = CreateScrollBoxListGridView(0) local wide = CreateScrollBoxListGridView() wide:SetStride(2.5)"
         " return view:GetStride() .. wide:GetStride()",
         "12"},
        {"local view = CreateScrollBoxListGridView() return select(2, pcall(function() view:SetElementExtent(5) end))",
         "A/a.lua:1: SetElementExtent is unsupported in ScrollBoxListBiaxalViewMixin. Use SetElementSize(width, height) "
         "or SetElementSizeCalculator()."},
    });
}

TEST_F(BootstrapWidgets, ObjectsMadeBeforeTheTypesTakeTheirMethods) {
    expect_cases({
        {"local stale = 0 for _, o in ipairs(__SKV_FRAMES) do"
         " if getmetatable(o) ~= __SKV_TypeMetatable(o._type) then stale = stale + 1 end end"
         " return stale .. ' ' .. tostring(rawget(getmetatable(PlayerFrame).__index, 'SetNormalTexture') ~= nil)",
         "0 true"},
    });
}

TEST_F(BootstrapWidgets, MessageFramesKeepWhatFitsTheirHeight) {
    expect_cases({
        {"local f = CreateFrame('MessageFrame') f:SetSize(200, 40) f:SetFont('Fonts\\\\FRIZQT__.TTF', 14) f:SetTimeVisible(10)"
         " f:AddMessage('one') f:AddMessage('two') f:AddMessage('three') __SKV_LayOutMessageFrames() local out = {}"
         " for _, m in ipairs(f._messages) do out[#out + 1] = m.line:GetText() end"
         " local _, relative, _, _, y = f._messages[1].line:GetPoint(1)"
         " return table.concat(out, ',') .. ' ' .. tostring(relative == f and y == f._messages[2].line:GetStringHeight())",
         "two,three true"},
        // A line that doesn't fit ends the stack: no older one shows above a gap.
        {"local f = CreateFrame('MessageFrame') f:SetSize(200, 55) f:SetFont('Fonts\\\\FRIZQT__.TTF', 14)"
         " f:AddMessage('old') f:AddMessage('two\\nrows') f:AddMessage('new\\nrows') __SKV_LayOutMessageFrames()"
         " local out = {}"
         " for _, m in ipairs(f._messages) do out[#out + 1] = (m.line:GetText():gsub('\\n', '/')) end"
         " return table.concat(out, ',')",
         "new/rows"},
        {"local s = UIParent:CreateFontString() s:SetFont('Fonts\\\\FRIZQT__.TTF', 14) s:SetWidth(5)"
         " s:SetTextToFit('abcdefgh') local wide = UIParent:CreateFontString() wide:SetFont('Fonts\\\\FRIZQT__.TTF', 14)"
         " wide:SetText('abcdefgh') return tostring(s:GetWidth() == wide:GetStringWidth()) .. ' ' .. s:GetHeight()",
         "true 14"},
    });
}

// A message frame lays its messages out when something reads or draws what
// it shows, not as each arrives: a loop of messages into a hidden frame
// makes no line and measures nothing, and once read, a frame measures only
// the lines it has room for.
TEST_F(BootstrapWidgets, MessageFramesLayOutOnlyWhatTheyShowWhenRead) {
    lua(R"(
        MEASURED = 0
        local measure = __host_text_metrics
        __host_text_metrics = function(...) MEASURED = MEASURED + 1 return measure(...) end)");
    expect_cases({
        {"local f = CreateFrame('MessageFrame', nil, UIParent) f:SetSize(400, 1000) f:SetFont('Fonts\\\\FRIZQT__.TTF', 12)"
         " f:Hide() HIDDEN = f local frames = #__SKV_FRAMES MEASURED = 0"
         " for i = 1, 100000 do f:AddMessage('message ' .. i) end"
         " return (#__SKV_FRAMES - frames) .. ' ' .. MEASURED .. ' ' .. tostring(#f._messages <= 800)",
         "0 0 true"},
        // Shown and read, it holds the newest messages that fit, each measured once.
        {"MEASURED = 0 HIDDEN:Show() HIDDEN:GetFontStringByID(nil) local measured, lines = MEASURED, HIDDEN._messages"
         " local n, h = #lines, lines[1].line:GetStringHeight()"
         " return tostring(measured == n + 1 and n * h <= 1000 and (n + 1) * h > 1000) .. ' ' .. lines[n].line:GetText()"
         " .. ' ' .. tostring(lines[1].line:GetText() == 'message ' .. (100001 - n))",
         "true message 100000 true"},
        {"local f = CreateFrame('ScrollingMessageFrame', nil, UIParent) f:SetSize(300, 30) f:SetMaxLines(1000)"
         " f:SetFont('Fonts\\\\FRIZQT__.TTF', 12) local frames = #__SKV_FRAMES MEASURED = 0"
         " for i = 1, 1000 do f:AddMessage('line ' .. i) end local shown = f:GetNumVisibleLines()"
         " return tostring(shown > 0 and MEASURED <= shown + 1 and #__SKV_FRAMES - frames <= shown + 1)"
         " .. ' ' .. f:GetNumMessages() .. ' ' .. f:GetMessageInfo(1)",
         "true 1000 line 1"},
    });
}

// The drawn frame's sync lays out the shown frames whose messages arrived
// since, so the screen draws their lines; a hidden frame's wait for a read
// of every frame, or for the frame to be shown.
TEST_F(BootstrapWidgets, TheHostsReadsLayOutTheMessagesTheyFind) {
    lua("SHOWN = CreateFrame('MessageFrame', 'ShownMessages', UIParent) SHOWN:SetSize(200, 100)"
        " HIDDEN = CreateFrame('MessageFrame', 'HiddenMessages', UIParent) HIDDEN:SetSize(200, 100) HIDDEN:Hide()"
        " for i = 1, 3 do SHOWN:AddMessage('shown ' .. i) HIDDEN:AddMessage('hidden ' .. i) end");
    const auto lines_of = [](const FrameLayoutDag& store, const std::string& parent) {
        std::vector<std::string> texts;
        for (const auto& [name, record] : store.frames()) {
            if (record.parent == parent && record.shown && record.text) texts.push_back(*record.text);
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    FrameLayoutDag store;
    sync_visible_records(world, store);
    EXPECT_EQ(lines_of(store, "ShownMessages"), (std::vector<std::string>{"shown 1", "shown 2", "shown 3"}));
    EXPECT_EQ(lua("return #HIDDEN._messages .. ' ' .. tostring(HIDDEN._messages[1].line)"), "3 nil");
    sync_frames_from_lua(world, store);
    EXPECT_EQ(lua("return tostring(HIDDEN._messages[3].line:GetText())"), "hidden 3");
}

// Laid out once after many messages, a frame shows what it would have shown
// laid out after each: the lines that fit, a message re-added by its id
// moved to the newest place, the ones past their time gone.
TEST_F(BootstrapWidgets, MessageFramesShowTheSameLaidOutLateAsAtEachMessage) {
    lua(R"(
        function SHOWN_AFTER(eachTime)
          __SKV_CLOCK_TIME = 0
          local f = CreateFrame('MessageFrame', nil, UIParent)
          f:SetSize(200, 75) f:SetFont('Fonts\\FRIZQT__.TTF', 14) f:SetTimeVisible(5) f:SetFadeDuration(1)
          local steps = {
            { 'old' }, { 'gone soon' }, { 'wrapped\ninto\nthree' }, { 'kept', 'k' }, { 'late' },
            { 'two\nrows' }, { 'kept again', 'k' }, { 'newest' },
          }
          for i, step in ipairs(steps) do
            if i == 3 then __SKV_CLOCK_TIME = 5.5 end
            f:AddMessage(step[1], nil, nil, nil, nil, step[2])
            if eachTime then __SKV_LayOutMessageFrames() end
          end
          __SKV_CLOCK_TIME = 6.2
          __SKV_TickSimulation(0)
          local out = {}
          for _, m in ipairs(f._messages) do
            local _, _, _, _, y = m.line:GetPoint(1)
            out[#out + 1] = (m.line:GetText():gsub('\n', '/')) .. '@' .. y .. ':' .. m.line._alpha
          end
          return table.concat(out, ' ') .. ' ' .. tostring(f:HasMessageByID('k'))
        end)");
    const std::string each = lua("return SHOWN_AFTER(true)");
    EXPECT_EQ(lua("return SHOWN_AFTER(false)"), each);
    EXPECT_NE(each.find("kept again"), std::string::npos) << each;
}

// Without Blizzard's UI, whose code makes it, a scrolling message frame
// keeps a history of lines to count, read, scroll through and trim.
TEST_F(BootstrapWidgets, ScrollingMessageFramesKeepAHistoryToScroll) {
    lua("SMF = CreateFrame('ScrollingMessageFrame', nil, UIParent) SMF:SetSize(300, 30)"
        " SMF:SetFont('Fonts\\\\FRIZQT__.TTF', 12) SMF:SetMaxLines(5)"
        " for i = 1, 8 do SMF:AddMessage('line ' .. i, 1, 0, 0, 'id' .. i) end");
    expect_cases({
        {"return SMF:GetNumMessages() .. ' ' .. SMF:GetMessageInfo(1) .. ' ' .. select(5, SMF:GetMessageInfo(5))",
         "5 line 4 id8"},
        {"return SMF:GetNumVisibleLines() .. ' ' .. SMF._messages[#SMF._messages].line:GetText()", "2 line 8"},
        // Scrolling is the frame's to allow; back from the newest line.
        {"SMF:ScrollUp() local before = SMF:GetScrollOffset() SMF:SetScrollAllowed(true) SMF:ScrollUp() SMF:ScrollUp()"
         " __SKV_LayOutMessageFrames() return before .. ' ' .. SMF:GetScrollOffset() .. ' ' .. SMF._messages[#SMF._messages].line:GetText()",
         "0 2 line 6"},
        {"SMF:AddMessage('line 9') return SMF:GetScrollOffset() .. ' ' .. SMF._messages[#SMF._messages].line:GetText()",
         "3 line 6"},
        {"SMF:ScrollToTop() local top = SMF:GetScrollOffset() .. tostring(SMF:AtTop()) SMF:SetScrollOffset(99)"
         " SMF:ScrollToBottom() return top .. ' ' .. SMF:GetScrollOffset() .. tostring(SMF:AtBottom())",
         "4true 0true"},
        {"SMF:RemoveMessagesByPredicate(function(text) return text == 'line 9' end)"
         " local left = SMF:GetNumMessages() SMF:BackFillMessage('line 0') local filled = SMF:GetMessageInfo(1)"
         " SMF:Clear() return left .. ' ' .. filled .. ' ' .. SMF:GetNumMessages() .. SMF:GetScrollOffset()",
         "4 line 0 00"},
    });
}

}  // namespace
}  // namespace skv::lua
