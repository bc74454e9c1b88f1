#include <gtest/gtest.h>

#include "frame_world_support.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::FrameWorld;

using BootstrapBackdrop = FrameWorld;

TEST_F(BootstrapBackdrop, BackdropColoursFollowTheBackdrop) {
    expect_cases({
        {"F = CreateFrame('Frame', 'XBackdrop', UIParent, 'BackdropTemplate') F:SetBackdropColor(0, 0, 0)"
         " return select('#', F:GetBackdropColor())",
         "0"},
        {"F:SetBackdrop(BACKDROP_TOOLTIP_16_16_5555) return table.concat({ F:GetBackdropColor() }, ',') .. tostring(F._backdropApplied)",
         "1,1,1,1true"},
        {"F:SetBackdropBorderColor(0.5) return table.concat({ F:GetBackdropBorderColor() }, ',')", "0.5,1,1,1"},
        {"local copy = F:GetBackdrop() copy.insets.left = 99 return BACKDROP_TOOLTIP_16_16_5555.insets.left .. tostring(F:HasBackdropInfo(BACKDROP_TOOLTIP_16_16_5555))",
         "5true"},
        {"F:SetBackdrop(nil) local n = select('#', F:GetBackdropColor()) F:SetBackdrop(BACKDROP_DIALOG_32_32)"
         " return n .. table.concat({ F:GetBackdropBorderColor() }, ',')",
         "01,1,1,1"},
        {"F:SetBackdrop('x')", "error: A/a.lua:1: Usage: XBackdrop:SetBackdrop(backdropInfo or nil)"},
        {"CreateFrame('Frame', nil, nil, 'BackdropTemplate'):SetBackdrop('x')", "error: A/a.lua:1: Usage: :SetBackdrop(backdropInfo or nil)"},
        {"return tostring(rawget(getmetatable(CreateFrame('Frame')).__index, 'SetBackdrop'))", "nil"},
        {"local f = CreateFrame('Frame') NineSliceUtil.ApplyLayoutByName(f, 'Dialog', 'kit') return f._nineSliceLayout .. f._nineSliceTextureKit",
         "Dialogkit"},
        {"NineSliceUtil.ApplyLayoutByName({}, 'Nope')",
         "error: A/a.lua:1: NineSliceUtil.ApplyLayoutByName: unknown layout 'Nope' (SKV knows: ButtonFrameTemplateNoPortrait, "
         "Dialog, IdenticalCornersLayout, InsetFrameTemplate, PortraitFrameTemplate, SimplePanelTemplate, "
         "TooltipDefaultDarkLayout, TooltipDefaultLayout, UniqueCornersLayout)"},
        {"local f = CreateFrame('Frame') NineSliceUtil.ApplyLayout(f, {}) return f._nineSliceLayout", "CustomLayout"},
    });
}

TEST_F(BootstrapBackdrop, TooltipLinesAndTheirFontStrings) {
    expect_cases({
        {"return tostring(GameTooltip:IsShown()) .. GameTooltip:GetFrameStrata() .. GameTooltip._anchorType", "falseTOOLTIPANCHOR_RIGHT"},
        {"GameTooltip:AddLine('a') GameTooltip:AddDoubleLine('l', 'r') local one, two = GameTooltip._ttLines[1], GameTooltip._ttLines[2]"
         " return one.lr .. ',' .. one.lg .. ',' .. one.lb .. ' ' .. two.right .. two.rr .. two.rg .. two.rb",
         "1,0.82,0 r111"},
        {"GameTooltip:AddLine('third') GameTooltip:SetText('new') return GameTooltip:NumLines() .. GameTooltipTextLeft1:GetText()"
         " .. GameTooltipTextLeft2:GetText() .. '|' .. GameTooltipTextRight1:GetText()",
         "1newl|"},
        {"GameTooltip:Show() GameTooltip:AddLine('x') GameTooltip:SetOwner(UIParent) return GameTooltip:NumLines() .. tostring(GameTooltip:IsShown())"
         " .. tostring(GameTooltip:IsOwned(UIParent))",
         "0truetrue"},
        {"GameTooltip:SetHyperlink('|Hitem:19019|h[x]|h') return GameTooltip._ttLines[1].left .. GameTooltip._ttLines[1].lg",
         "Retrieving item information0.1"},
        {"GameTooltip:SetPadding(4, 5) return table.concat({ GameTooltip:GetPadding() }, ',')", "4,5,0,0"},
        {"local t = CreateFrame('GameTooltip') t:SetText('anon') return GameTooltipTextLeft1:GetText()", "anon"},
        {"return tostring(ItemRefTooltip:GetOwner()) .. tostring(GameTooltip:SetInventoryItem('player', 1))", "nilfalse"},
    });
}

}  // namespace
}  // namespace skv::lua
