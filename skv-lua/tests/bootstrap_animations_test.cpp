/*
 * Drives animation groups in a simulated frame world and reads back the state they leave on their
 * targets. Play starts a group, __SKV_TickSimulation moves time on by some seconds, and the result
 * lands in fields such as _animAlpha and _animTransform, apart from the target's own alpha.
 * expect_cases pairs a script with the text it must return; globals set by one case are read by
 * later ones, so their order matters. Building from XML, actors and the catalog searcher are
 * checked in the same way.
 */
#include <gtest/gtest.h>

#include "frame_world_support.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::FrameWorld;

using BootstrapAnimations = FrameWorld;

TEST_F(BootstrapAnimations, ScheduleOrdersAndEffects) {
    // The group lasts 1 for the first order plus 0.25 and 0.5 for the second, or 1.75. At 1.1 the
    // fade has ended at 0 and the translation is 0.1 into its delay, so its offset is still 0. The
    // next tick reaches 2.1, past the end, which clears _animAlpha. An order of 150 is clamped to
    // 100.
    expect_cases({
        {R"(
            T = UIParent:CreateTexture()
            G = T:CreateAnimationGroup()
            A1 = G:CreateAnimation('Alpha') A1:SetFromAlpha(1) A1:SetToAlpha(0) A1:SetDuration(1) A1:SetOrder(1)
            A2 = G:CreateAnimation('translation') A2:SetOffset(10, 0) A2:SetDuration(0.5) A2:SetStartDelay(0.25) A2:SetOrder(2)
            G:Play()
            __SKV_TickSimulation(1.1)
            return G:GetDuration() .. ' ' .. T._animAlpha .. ' ' .. T._animTransform.offsetX .. ' ' .. tostring(A2:IsDelaying())
              .. ' ' .. T:GetAlpha())",
         "1.75 0 0 true 1"},
        {"__SKV_TickSimulation(1) return tostring(G:IsPlaying()) .. tostring(G:IsDone()) .. tostring(T._animAlpha)", "falsetruenil"},
        {"return tostring(select(2, pcall(G.CreateAnimation, G, 'Bogus')))", "CreateAnimation: unknown animation type 'Bogus'"},
        {"local a = G:CreateAnimation('Alpha') a:SetOrder(150) return a:GetOrder()", "100"},
    });
    // Called from a chunk, the error names the calling line. In the case above the caller was
    // pcall, a C function, which has no line to name.
    EXPECT_EQ(lua("G:CreateAnimation('Bogus')"), "error: A/a.lua:1: CreateAnimation: unknown animation type 'Bogus'");
}

// A transform a stopped animation leaves is reused by the next target: it
// starts as a new one would, and the one it left goes.
TEST_F(BootstrapAnimations, ATransformTakenOffATargetStartsAfreshOnTheNext) {
    // Half a second takes the scale halfway from 1 to 3 and the offset to half of 8. ga has to
    // stop before gb plays, or there would be no freed transform to pass on; the ones, CENTER and
    // zeros show that no scale or origin came along.
    expect_cases({
        {R"(
            local a, b = UIParent:CreateTexture(), UIParent:CreateTexture()
            local ga = a:CreateAnimationGroup()
            local s = ga:CreateAnimation('Scale') s:SetScaleFrom(1, 1) s:SetScaleTo(3, 3) s:SetOrigin('TOP', 4, 5)
            s:SetDuration(1)
            local gb = b:CreateAnimationGroup()
            local t = gb:CreateAnimation('Translation') t:SetOffset(8, 0) t:SetDuration(1)
            ga:Play() __SKV_TickSimulation(0.5)
            local scaled = a._animTransform.scaleX .. a._animTransform.originPoint
            ga:Stop() gb:Play() __SKV_TickSimulation(0.5)
            local moved = b._animTransform
            return scaled .. ' ' .. tostring(a._animTransform) .. ' ' .. moved.offsetX .. ' ' .. moved.scaleX .. ' '
              .. moved.scaleY .. ' ' .. moved.originPoint .. ' ' .. moved.originX .. ' ' .. moved.originY)",
         "2TOP nil 4 1 1 CENTER 0 0"},
    });
}

// Addon code the tick reaches while it places a group's animations (here a
// region's own GetParent, on the way to a "$parent" child key) may ask
// another group's duration or play it: the animations still start where
// their group's order puts them.
TEST_F(BootstrapAnimations, AddonCodeInsideATickLeavesItsStartsAlone) {
    // At 1.5 the first translation is over and holds its 10, while the second, which starts at 1,
    // is halfway to 20. Both write to the one transform of box.Icon. The counter stops at 3 so
    // that the overridden GetParent doesn't replay the other group without end.
    expect_cases({
        {R"(
            local box = CreateFrame('Frame', nil, UIParent)
            box.Icon = box:CreateTexture()
            local holder = CreateFrame('Frame', nil, box)
            local other = UIParent:CreateTexture():CreateAnimationGroup()
            local o = other:CreateAnimation('Alpha') o:SetOrder(5) o:SetDuration(9)
            local plays = 0
            function holder:GetParent()
              other:GetDuration()
              if plays < 3 then plays = plays + 1 other:Play() end
              return box
            end
            local g = holder:CreateAnimationGroup()
            local first = g:CreateAnimation('Translation') first:SetOffset(10, 0) first:SetDuration(1)
            first:SetChildKey('$parent.Icon')
            local second = g:CreateAnimation('Translation') second:SetOffset(0, 20) second:SetDuration(1)
            second:SetOrder(2) second:SetChildKey('$parent.Icon')
            g:Play() __SKV_TickSimulation(1.5)
            local t = box.Icon._animTransform
            return t.offsetX .. ' ' .. t.offsetY .. ' ' .. string.format('%.2f', second:GetProgress())
        )",
         "10 10 0.50"},
    });
}

TEST_F(BootstrapAnimations, EveryCreatedGroupIsListedForPlayingThemAll) {
    // Groups are appended in creation order, whether a texture or a frame owns them. One of them
    // has no animations, and playing the whole list must still raise no error.
    expect_cases({
        {R"(
            local before = #__SKV_ANIM_GROUPS
            local t = UIParent:CreateTexture()
            local a = t:CreateAnimationGroup()
            local b = CreateFrame('Frame'):CreateAnimationGroup()
            a:CreateAnimation('Alpha'):SetDuration(1)
            return (#__SKV_ANIM_GROUPS - before) .. tostring(__SKV_ANIM_GROUPS[before + 1] == a)
              .. tostring(__SKV_ANIM_GROUPS[before + 2] == b))",
         "2truetrue"},
        {"local n = 0 for _, ag in ipairs(__SKV_ANIM_GROUPS) do ag:Play() n = n + 1 end return tostring(n > 0)", "true"},
    });
}

// One tick of 5 over the 2-second bounce fires OnLoop once and turns the direction once, leaving 5
// - 2 * 2 = 1 elapsed. Finish lets the repeating group complete its pass, which 0.5 + 0.6 does;
// the animation reports before the group, and SetToFinalAlpha leaves the target's own alpha at 0.
TEST_F(BootstrapAnimations, LoopingFinishingAndScripts) {
    // Stop passes true to OnStop where a finished pass gives OnFinished false, and Restart fires
    // no OnStop. For the flip book, 0.95 of 10 frames is frame 9, which is row 2 and column 1
    // counted from 0, so the cell spans 0.25 to 0.5 across and 0.5 to 0.75 down.
    expect_cases({
        {R"(
            LOG = {}
            local t = UIParent:CreateTexture()
            local g = t:CreateAnimationGroup() g:SetLooping('bounce')
            local a = g:CreateAnimation('Alpha') a:SetDuration(2)
            g:SetScript('OnLoop', function(self, state) LOG[#LOG + 1] = state end)
            g:Play() __SKV_TickSimulation(5)
            local result = g:GetElapsed() .. tostring(g:IsReverse()) .. table.concat(LOG, ',')
            g:Stop()
            return result)",
         "1trueREVERSE"},
        {R"(
            LOG = {}
            local t = UIParent:CreateTexture()
            local g = t:CreateAnimationGroup() g:SetLooping('REPEAT') g:SetToFinalAlpha(true)
            local a = g:CreateAnimation('Alpha') a:SetDuration(1) a:SetFromAlpha(1) a:SetToAlpha(0)
            a:SetScript('OnFinished', function(self, requested) LOG[#LOG + 1] = 'anim' .. tostring(requested) end)
            g:SetScript('OnFinished', function(self, requested) LOG[#LOG + 1] = 'group' .. tostring(requested) end)
            g:Play() __SKV_TickSimulation(0.5) g:Finish() __SKV_TickSimulation(0.6)
            return table.concat(LOG, ',') .. ' ' .. t:GetAlpha())",
         "animfalse,groupfalse 0"},
        {R"(
            LOG = {}
            local g = UIParent:CreateTexture():CreateAnimationGroup()
            local a = g:CreateAnimation('Scale') a:SetDuration(1)
            a:SetScript('OnStop', function(self, r) LOG[#LOG + 1] = 'anim' .. tostring(r) end)
            g:SetScript('OnStop', function(self, r) LOG[#LOG + 1] = 'group' .. tostring(r) end)
            g:Play() g:Restart() g:Stop()
            return table.concat(LOG, ','))",
         "animtrue,grouptrue"},
        {R"(
            local t = UIParent:CreateTexture()
            local a = t:CreateAnimationGroup():CreateAnimation('FlipBook')
            a:SetFlipBookRows(4) a:SetFlipBookColumns(4) a:SetFlipBookFrames(10) a:SetDuration(1)
            a:GetParent():Play() __SKV_TickSimulation(0.95)
            return table.concat(t._animTexCoord, ','))",
         "0.25,0.5,0.5,0.75"},
    });
}

TEST_F(BootstrapAnimations, BuiltFromXml) {
    ASSERT_EQ(load_xml(R"(<Ui>
  <AnimationGroup name="XFadeTemplate" virtual="true" looping="REPEAT">
    <Alpha fromAlpha="1" toAlpha="0" duration="2" parentKey="Fade"/>
  </AnimationGroup>
  <Frame name="XAnimated">
    <Layers><Layer><Texture parentKey="Glow"/></Layer></Layers>
    <Animations>
      <AnimationGroup parentKey="Pulse" inherits="XFadeTemplate" paused="true">
        <Scale childKey="Glow" scaleX="2" bogus="1">
          <Origin point="top"><Offset x="1" y="2"/></Origin>
        </Scale>
        <Rotation degrees="90" fromAlpha="1"/>
        <Wobble/>
      </AnimationGroup>
    </Animations>
  </Frame>
</Ui>)"),
              "");
    // Taken before the cases run, so the checks at the end look at what loading reported.
    auto lines = messages();
    // Inherited animations come first: Alpha, then Scale and Rotation, three in all because Wobble
    // makes none. scaleY wasn't given and reads 1. Adding 0.5 before floor lets a degree value
    // slightly off 90 pass.
    expect_cases({
        {"local g = XAnimated.Pulse return tostring(g:IsPaused()) .. tostring(g:IsPlaying()) .. g:GetLooping() .. #{ g:GetAnimations() }",
         "truefalseREPEAT3"},
        {"local s = select(2, XAnimated.Pulse:GetAnimations()) return s:GetTarget() == XAnimated.Glow and table.concat({ s:GetOrigin() }, ',') .. ',' .. table.concat({ s:GetScale() }, ',')",
         "TOP,1,2,2,1"},
        {"return XAnimated.Pulse.Fade:GetToAlpha() .. math.floor(select(3, XAnimated.Pulse:GetAnimations()):GetDegrees() + 0.5)", "090"},
    });
    // An unknown element, an unknown attribute and an attribute whose setter the animation lacks
    // are each reported, yet none of them makes load_xml return an error.
    EXPECT_TRUE(contains(lines, "<Wobble> in <AnimationGroup> isn't read by SKV"));
    EXPECT_TRUE(contains(lines, "Attribute \"bogus\" on <Scale> isn't read by SKV"));
    EXPECT_TRUE(contains(lines, "<Rotation> has no SetFromAlpha; that part of it is ignored"));
}

TEST_F(BootstrapAnimations, ActorsAndTheCatalogSearcher) {
    ASSERT_EQ(load_xml(R"(<Ui>
  <Actor name="XActorTemplate" virtual="true">
    <Scripts><OnLoad>ACTOR_LOADS = (ACTOR_LOADS or 0) + 1</OnLoad></Scripts>
  </Actor>
  <Actor name="XLooseActor"/>
</Ui>)"),
              "");
    EXPECT_TRUE(contains(messages(), "<Actor> is only valid as a template (virtual=\"true\") for ModelScene:CreateActor; it is skipped"));
    // ACTOR_LOADS is 1, so creating the actor ran OnLoad and loading its template did not. Setting
    // a whole tag group answers for tag 7, which had no value of its own, until a single change
    // overrides it. Two search texts lead to one callback, on the tick: 0 before it and 1 after.
    expect_cases({
        {"local scene = CreateFrame('ModelScene') local a = __SKV_CreateActor(scene, nil, 'XActorTemplate')"
         " return tostring(a:IsShown()) .. table.concat({ a:GetPosition() }, ',') .. tostring(a:IsLoaded()) .. ACTOR_LOADS .. #scene._actors",
         "true0,0,0false11"},
        {"local s = __SKV_CreateCatalogSearcher() local first = s:IsCollectedActive() s:SetCollected(true)"
         " return tostring(first) .. tostring(s:IsCollectedActive())",
         "falsetrue"},
        {"local s = __SKV_CreateCatalogSearcher() s:SetAllInFilterTagGroup(1, true) local a = s:GetFilterTagStatus(1, 7)"
         " s:SetFilterTagStatus(1, 7, false) return tostring(a) .. tostring(s:GetFilterTagStatus(1, 7))",
         "truefalse"},
        {R"(
            UPDATES = 0
            local s = __SKV_CreateCatalogSearcher()
            s:SetResultsUpdatedCallback(function() UPDATES = UPDATES + 1 end)
            s:SetAutoUpdateOnParamChanges(true)
            s:SetSearchText('a') s:SetSearchText('b')
            local before = UPDATES
            __SKV_TickSimulation(0.1)
            return before .. UPDATES)",
         "01"},
    });
    messages();
    lua("local a = __SKV_CreateActor(CreateFrame('ModelScene')) a:SetSpellVisualKit(0) a:SetSpellVisualKit(55)");
    // Two calls, with 0 and with 55, must leave exactly one message.
    EXPECT_EQ(count(messages(), "ModelSceneFrameActor:SetSpellVisualKit"), 1u);
}

}  // namespace
}  // namespace skv::lua
