/*
 * Drives the Lua frame model: making and naming frames, parents, anchors, show and hide, events,
 * OnUpdate walks, timers and the calls the host makes into it. Most tests hand expect_cases a list
 * of Lua snippets with the text each must return. The snippets of one list run in one world, so
 * globals, handlers and timers left by one are seen by the next, and several take their handlers
 * off for that reason. Tests of reported errors call messages() first to drop older ones, then
 * read what the step under test added.
 */
#include <gtest/gtest.h>

#include "frame_world_support.h"
#include "skv/lua/frames/frame_queries.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::FrameWorld;

using BootstrapFrames = FrameWorld;

// An unnamed frame's id is its parent's id plus its type and a running number. A named frame uses
// its name, and when the name is taken the newer frame gets the global while its id gains a number
// after "#". The loop of 2100 frames checks that the numbers rise by one with no padding or gap,
// across both 1000 and 2000.
TEST_F(BootstrapFrames, IdsNamesAndDefaults) {
    // In the fixed-level case the levels start as f 1, c 2, fixed 2 and below 3. Raising f to 10
    // moves its descendants by the same 9, so c becomes 11 and below becomes 12, while the fixed
    // frame stays at 2. The shift therefore passes through a fixed frame to its children.
    expect_cases({
        {"local f = CreateFrame('Frame', nil, UIParent) return f._dagId:match('^UIParent%.Frame%d+$') and 'ok' or f._dagId",
         "ok"},
        {"local f = CreateFrame('Frame', nil, UIParent) return tostring(f:GetName()) .. ' ' .. tostring(f:GetDebugName() == f._dagId)",
         "nil true"},
        {"local a = CreateFrame('Frame', 'Foo') local b = CreateFrame('Frame', 'Foo')"
         " return a._dagId .. ' ' .. tostring(Foo == b) .. ' ' .. tostring(b._dagId:match('^Foo#%d+$') ~= nil)",
         "Foo true true"},
        // The counter's digits are written in parts: ids across the thousands.
        {"local last for i = 1, 2100 do local id = CreateFrame('Frame', nil, UIParent)._dagId"
         " local digits = id:match('^UIParent%.Frame(%d+)$') local n = tonumber(digits)"
         " if not n or tostring(n) ~= digits or (last and n ~= last + 1) then return id end last = n end"
         " return 'ok'",
         "ok"},
        {"local f = CreateFrame('Frame', nil, UIParent) local c = CreateFrame('Frame', nil, f)"
         " return f:GetFrameStrata() .. f:GetFrameLevel() .. c:GetFrameLevel()",
         "MEDIUM12"},
        {"local f = CreateFrame('Frame', nil, UIParent) local c = CreateFrame('Frame', nil, f) local fixed = CreateFrame('Frame', nil, f)"
         " local below = CreateFrame('Frame', nil, fixed) fixed:SetFixedFrameLevel(true) f:SetFrameLevel(10)"
         " return c:GetFrameLevel() .. ' ' .. fixed:GetFrameLevel() .. ' ' .. below:GetFrameLevel()",
         "11 2 12"},
        {"local p = CreateFrame('Frame', 'NamedParent') local c = CreateFrame('Frame', '$parentChild', p) return c:GetName()",
         "NamedParentChild"},
        {"return tostring(CreateFrame('Button', nil, nil, 'SecureActionButtonTemplate')._protected) .. "
         "tostring(CreateFrame('Button', nil, nil, 'PlainTemplate')._protected)",
         "truefalse"},
        {"local f = CreateFrame('Frame') return tostring(f:IsObjectType('Frame')) .. tostring(f:IsObjectType('Region'))",
         "truefalse"},
        {"local t = UIParent:CreateTexture() return t:GetObjectType() .. tostring(t:IsObjectType('TextureBase'))"
         " .. tostring(t.GetFrameLevel) .. t:GetDrawLayer()",
         "TexturetruenilARTWORK"},
        {"local f = CreateFrame('Frame', nil, UIParent, nil, 7) return f:GetID()", "7"},
        {"return UIParent._creationIndex .. tostring(UIParent:GetParent()) .. UIParent._parent", "0nilUIParent"},
        {"return tostring(GetFrameMetatable() == getmetatable(CreateFrame('Frame')))", "true"},
    });
}

// A name's "$parent" marks are kept per name text once read: each object
// must still get its own nearest named ancestor's name, in every mark, with
// the name's other text as written.
TEST_F(BootstrapFrames, NamesTakeTheirNearestNamedAncestorsNameAtEveryParentMark) {
    // Each object sets a trap for kept name texts. ExpKid's direct parent is unnamed, so the name
    // must come from the grandparent. "Exp%1" holds a percent sign, which Lua's gsub would read as
    // a capture in a replacement string. ExpRowA and ExpRowB share the text "$parentRow" but not
    // the parent, so keeping the finished name in place of the text would name both alike.
    lua("local g = CreateFrame('Frame', 'ExpG') local mid = CreateFrame('Frame', nil, g)"
        " ExpKid = CreateFrame('Frame', '$parentKid', mid)"
        " ExpTwo = CreateFrame('Frame', '$parentA$Parentb', g)"
        " ExpPct = CreateFrame('Frame', '$parent_x', CreateFrame('Frame', 'Exp%1'))"
        " ExpRowA = CreateFrame('Frame', '$parentRow', CreateFrame('Frame', 'ExpHolderA'))"
        " ExpRowB = CreateFrame('Frame', '$parentRow', CreateFrame('Frame', 'ExpHolderB'))"
        " ExpNone = CreateFrame('Frame', '$parentLoose')");
    // The mark is found whatever its case ("$Parentb"), and the incomplete "$paren" stays as
    // written. Without a named ancestor the mark becomes empty text, which leaves "Loose". A name
    // that isn't a string, such as 7, is handed back unchanged.
    expect_cases({
        {"return ExpKid:GetName()", "ExpGKid"},
        {"return ExpTwo:GetName()", "ExpGAExpGb"},
        {"return ExpPct:GetName()", "Exp%1_x"},
        {"return ExpRowA:GetName() .. ' ' .. ExpRowB:GetName()", "ExpHolderARow ExpHolderBRow"},
        {"return ExpNone:GetName()", "Loose"},
        {"return CreateFrame('Frame', 'Parentless$paren', ExpKid):GetName()", "Parentless$paren"},
        {"return __SKV_ExpandParentName('$parent-$parent', ExpKid) .. ' ' .. tostring(__SKV_ExpandParentName(7, ExpKid))",
         "ExpGKid-ExpGKid 7"},
    });
}

// RootA leaves the root list when it goes under UIParent. When it comes back it must stand before
// RootB again, because it was made first; adding it at the end would change the order in which
// roots are walked. Its _parent field still reads UIParent, although it has no parent frame.
TEST_F(BootstrapFrames, ReparentingKeepsTheRootListInCreationOrder) {
    expect_cases({
        {R"(
            local a, b = CreateFrame('Frame', 'RootA'), CreateFrame('Frame', 'RootB')
            a:SetParent(UIParent)
            local inRoots = function(f) for _, r in ipairs(__SKV_ROOT_FRAMES) do if r == f then return true end end return false end
            local before = tostring(inRoots(a))
            a:SetParent(nil)
            local ids = {}
            for _, r in ipairs(__SKV_ROOT_FRAMES) do ids[#ids + 1] = r._dagId end
            return before .. ' ' .. table.concat(ids, ',') .. ' ' .. a._parent .. tostring(UIParent:GetNumChildren() > 0))",
         "false UIParent,WorldFrame,RootA,RootB UIParenttrue"},
        {"local c = CreateFrame('CheckButton') return tostring(c:IsObjectType('Button')) .. tostring(c:IsObjectType('Region'))"
         " .. tostring(UIParent:CreateFontString():IsObjectType('TextureBase'))",
         "truefalsefalse"},
        {"local f = CreateFrame('Frame') local t = f:CreateTexture() local c = CreateFrame('Frame', nil, f)"
         " return f:GetNumChildren() .. f:GetNumRegions() .. tostring((f:GetChildren()) == c) .. tostring((f:GetRegions()) == t)",
         "11truetrue"},
    });
}

// No frame is its own ancestor: the client refuses such a parent and the
// tree stays as it was.
TEST_F(BootstrapFrames, AParentThatWouldMakeACycleIsRefused) {
    // The text up to the object's name is shared by the cases; what follows is the frame's name or
    // "<unnamed>", then ":SetParent.".
    const std::string refused = "Action[SetParent] failed because[SetParent would result in a parent cycle]: attempted "
                                "from: ";
    // The check has to climb the whole chain: in the second case the new parent is a grandchild of
    // the frame, not a direct child. After the refusal the frame must still be under UIParent and
    // keep its one child. The last case shows that the present tree decides: once c has been moved
    // out from under f, f may go under c.
    expect_cases({
        {"local f = CreateFrame('Frame', 'CycleSelf') local ok, e = pcall(f.SetParent, f, f)"
         " return tostring(ok) .. ' ' .. e .. ' ' .. f._parent",
         "false " + refused + "CycleSelf:SetParent. UIParent"},
        {"local f = CreateFrame('Frame', 'CycleTop') local c = CreateFrame('Frame', nil, f) local g = CreateFrame('Frame', nil, c)"
         " local ok, e = pcall(f.SetParent, f, g) return tostring(ok) .. ' ' .. e .. ' ' .. f._parent .. ' ' .. #f._children",
         "false " + refused + "CycleTop:SetParent. UIParent 1"},
        {"local f = CreateFrame('Frame') local c = CreateFrame('Frame', nil, f) local ok, e = pcall(f.SetParent, f, c)"
         " return e",
         refused + "<unnamed>:SetParent."},
        {"local f = CreateFrame('Frame') local c = CreateFrame('Frame', nil, f) c:SetParent(UIParent) f:SetParent(c)"
         " return tostring(f:GetParent() == c)",
         "true"},
    });
}

// An anonymous frame's id holds its parent's, so nesting costs memory with
// the square of its depth: past a thousand levels CreateFrame refuses.
TEST_F(BootstrapFrames, FramesNestAtMostAThousandLevelsDeep) {
    // UIParent has no ancestors, so after 999 nested frames the last one has 999. One more child
    // still fits and then has 1000 itself, which makes it too deep to be a parent. A refused frame
    // must not leave its global behind, hence the nil for TooDeep. In the last case, lifting the
    // tenth frame to UIParent takes nine levels off the chain, and the frame at its end can have
    // children again.
    expect_cases({
        {"local p = UIParent for i = 1, 999 do p = CreateFrame('Frame', nil, p) end"
         " local ok, e = pcall(CreateFrame, 'Frame', nil, p) local ok2 = pcall(CreateFrame, 'Frame', nil, ok and e or p)"
         " return tostring(ok) .. ' ' .. tostring(ok2)",
         "true false"},
        {"local p = UIParent for i = 1, 1000 do p = CreateFrame('Frame', nil, p) end"
         " return select(2, pcall(CreateFrame, 'Frame', 'TooDeep', p)) .. ' ' .. tostring(TooDeep)",
         "CreateFrame(): frames nest at most 1000 levels deep; this frame's parent has 1000 ancestors already nil"},
        // The depth counts the chain as it is after a frame changes its
        // parent, whatever children were made under it before.
        {"local p = UIParent for i = 1, 999 do p = CreateFrame('Frame', nil, p) end"
         " local a = CreateFrame('Frame', nil, UIParent) local b = CreateFrame('Frame', nil, a) CreateFrame('Frame', nil, b)"
         " a:SetParent(p) return tostring((pcall(CreateFrame, 'Frame', nil, b)))",
         "false"},
        {"local p, mid = UIParent, nil for i = 1, 1000 do p = CreateFrame('Frame', nil, p) if i == 10 then mid = p end end"
         " local before = pcall(CreateFrame, 'Frame', nil, p) mid:SetParent(UIParent)"
         " return tostring(before) .. ' ' .. tostring((pcall(CreateFrame, 'Frame', nil, p)))",
         "false true"},
    });
}

// A frame that took an engine global's name would replace the function the host calls. The frame
// is still made, but without a name, and the global stays a function.
TEST_F(BootstrapFrames, AnEngineGlobalNameIsRefused) {
    // Drops messages gathered so far, so that the lines read below come from these two snippets.
    messages();
    expect_cases({
        {"local f = CreateFrame('Frame', '__SKV_FireEvent') return type(__SKV_FireEvent) .. tostring(f:GetName())",
         "functionnil"},
        {"CreateFrame('Frame', '__host_ui_warn') return type(__host_ui_warn)", "function"},
    });
    auto lines = messages();
    // The message carries the snippet's own place, A/a.lua:1. The failure text guards against an
    // empty list, since reading lines[0] there would be undefined behaviour.
    EXPECT_TRUE(contains(lines, "A/a.lua:1: Frame name '__SKV_FireEvent' is reserved for SKV's engine globals"))
        << (lines.empty() ? "" : lines[0]);
}

// Numbers straight after the point are offsets, and the frame is then anchored to its parent at
// the same point. Vertical offsets grow upward, so -20 puts a frame's top 20 below the top of
// UIParent. An offset that isn't a number counts as 0: AdjustPointsOffset(2, 'x') moves the points
// by 2 and 0.
TEST_F(BootstrapFrames, Anchors) {
    // In the second case TOPLEFT is set, then RIGHT, then TOPLEFT again. The repeat replaces the
    // first anchor and goes to the end of the list, so there are two points and GetPoint(2) is
    // TOPLEFT. A frame with a width but no anchor still answers 40 for its width, but has no left
    // edge and no valid rectangle.
    expect_cases({
        {"local f = CreateFrame('Frame', nil, UIParent) f:SetPoint('CENTER', 0, 20) local p, r, rp, x, y = f:GetPoint(1)"
         " return p .. ' ' .. r:GetName() .. ' ' .. rp .. ' ' .. x .. ' ' .. y",
         "CENTER UIParent CENTER 0 20"},
        {"local o = CreateFrame('Frame', 'Other') local f = CreateFrame('Frame') f:SetPoint('TOPLEFT', o, 4, -4)"
         " f:SetPoint('right') f:SetPoint('TOPLEFT', o, 'BOTTOMLEFT') local p, r, rp, x, y = f:GetPoint(2)"
         " return f:GetNumPoints() .. ' ' .. p .. ' ' .. r:GetName() .. ' ' .. rp .. ' ' .. x .. ' ' .. y",
         "2 TOPLEFT Other BOTTOMLEFT 0 0"},
        {"local f = CreateFrame('Frame', nil, UIParent) f:SetAllPoints() f:AdjustPointsOffset(2, 'x')"
         " local p, r, rp, x, y = f:GetPoint('BOTTOMRIGHT') return p .. r:GetName() .. x .. y",
         "BOTTOMRIGHTUIParent20"},
        {"local f = CreateFrame('Frame', nil, UIParent) f:SetSize(40, 30) f:SetPoint('TOPLEFT', 10, -20)"
         " return f:GetWidth() .. ' ' .. f:GetLeft() .. ' ' .. (UIParent:GetTop() - f:GetTop())",
         "40 10 20"},
        {"local f = CreateFrame('Frame', nil, UIParent) f:SetSize(40, 'x')"
         " return f:GetWidth() .. ' ' .. tostring((f:GetLeft())) .. ' ' .. tostring(f:IsRectValid())",
         "40 nil false"},
        // GetSize answers from one layout, unless the frame has getters of its own.
        {"local f = CreateFrame('Frame', nil, UIParent) f:SetSize(40, 30) f:SetPoint('CENTER') local w1, h1 = f:GetSize()"
         " f.GetWidth = function() return 7 end local w2, h2 = f:GetSize()"
         " local g = CreateFrame('Frame') g:SetSize(12, 9) local w3, h3 = g:GetSize()"
         " return table.concat({ w1, h1, w2, h2, w3, h3 }, ' ')",
         "40 30 7 30 12 9"},
    });
}

// The anchors a frame lets go of (cleared, or a point set again) are filled
// in for the next points set: the frame that let them go keeps none, what
// takes them gets only its own values, and a frame written into a list of
// points is never taken for an anchor.
TEST_F(BootstrapFrames, AnchorsLetGoAreNotSeenAgain) {
    // In the first case a lets go of anchors holding offsets 1, 2 and 5, 5. The BOTTOM point of b
    // must show 3, 4 alone, and the later CENTER of a must show 0, 0. In the second case a._points
    // holds the frame b itself; if b were kept as a spare anchor, the next SetPoint would write
    // the point's name and offsets into b[1] and b[4].
    expect_cases({
        {"local a, b = CreateFrame('Frame', 'SpareA', UIParent), CreateFrame('Frame', 'SpareB', UIParent)"
         " a:SetPoint('LEFT', b, 'RIGHT', 1, 2) a:SetPoint('TOP') a:SetPoint('LEFT', 5, 5) a:ClearAllPoints()"
         " b:SetPoint('BOTTOM', 3, 4) b:SetPoint('RIGHT', a) a:SetPoint('CENTER')"
         " local p1, r1, rp1, x1, y1 = b:GetPoint(1) local p2, r2, rp2 = b:GetPoint(2) local p3, r3, rp3, x3, y3 = a:GetPoint(1)"
         " return table.concat({ a:GetNumPoints(), b:GetNumPoints(), p1, r1:GetName(), rp1, x1, y1, p2, r2:GetName(), rp2,"
         " p3, r3:GetName(), rp3, x3, y3 }, ' ')",
         "1 2 BOTTOM UIParent BOTTOM 3 4 RIGHT SpareA RIGHT CENTER UIParent CENTER 0 0"},
        {"local a, b = CreateFrame('Frame', nil, UIParent), CreateFrame('Frame', nil, UIParent)"
         " a._points = { b, 'junk' } a:ClearAllPoints() a:SetPoint('TOP', 5, 6) a:SetAllPoints()"
         " return table.concat({ tostring(rawget(b, 1)), tostring(rawget(b, 4)), a:GetNumPoints(), (a:GetPoint(2)) }, ' ')",
         "nil nil 2 BOTTOMRIGHT"},
    });
}

// Every shape of SetPoint's and SetAllPoints' arguments, read into the
// anchor records the host lays out from: the point and relative point
// upper-cased, the relative frame by name, object, an object without a name
// or none, offsets in the places Lua code puts them, and a second point of
// the same name taking the first one's place.
TEST_F(BootstrapFrames, AnchorsReadEveryArgumentShape) {
    // The prelude runs before every shape in the same world, so the three named globals are made
    // once and then reused, while f is new each time and starts without anchors. dump reads the
    // raw records, not GetPoint, because those records are what the layout works from. An unnamed
    // frame's id contains a running number, so it is printed as "anon".
    const std::string prelude = R"(
        local function dump(f)
          local t = {}
          for _, a in ipairs(f._points) do
            local id = a[2] == ShapeAnon._dagId and 'anon' or tostring(a[2])
            t[#t + 1] = table.concat({ a[1], id, tostring(a[3]), tostring(a[4]), tostring(a[5]) }, ':')
          end
          return table.concat(t, ' ')
        end
        local P = ShapeParent or CreateFrame('Frame', 'ShapeParent', UIParent)
        local O = ShapeOther or CreateFrame('Frame', 'ShapeOther', UIParent)
        ShapeAnon = ShapeAnon or CreateFrame('Frame', nil, P)
        local f = CreateFrame('Frame', nil, P)
    )";
    // The place of the first number decides how the rest is read: after the point, after the
    // relative frame, or after the relative point. SetPoint('CENTER', O, 7, 8) therefore keeps
    // CENTER as the relative point. A relative point that is neither text nor a number, like true,
    // falls back to the point itself and the offsets after it still count. Numeric text is
    // converted, so '3' gives 3, while 'x' gives 0. A frame name that isn't found falls back to
    // the parent.
    const std::vector<std::pair<std::string, std::string>> shapes = {
        {"f:SetPoint('topleft')", "TOPLEFT:ShapeParent:TOPLEFT:0:0"},
        {"f:SetPoint('LEFT', 5, -3)", "LEFT:ShapeParent:LEFT:5:-3"},
        {"f:SetPoint('RIGHT', 'ShapeOther', 'left', 1, 2)", "RIGHT:ShapeOther:LEFT:1:2"},
        {"f:SetPoint('TOP', O, 'bottom')", "TOP:ShapeOther:BOTTOM:0:0"},
        {"f:SetPoint('TOP', ShapeAnon, 'BOTTOM', 1, 1)", "TOP:anon:BOTTOM:1:1"},
        {"f:SetPoint('TOP', nil, 'BOTTOM', 4, 5)", "TOP:ShapeParent:BOTTOM:4:5"},
        {"f:SetPoint('CENTER', O, 7, 8)", "CENTER:ShapeOther:CENTER:7:8"},
        {"f:SetPoint()", "CENTER:ShapeParent:CENTER:0:0"},
        {"f:SetPoint('center', {}, 'LEFT')", "CENTER:ShapeParent:LEFT:0:0"},
        {"f:SetPoint('BOTTOM', { _name = 12 })", "BOTTOM:12:BOTTOM:0:0"},
        {"f:SetPoint('TOP', O, 'BOTTOM', '3', 'x')", "TOP:ShapeOther:BOTTOM:3:0"},
        {"f:SetPoint(5, O, 6)", "5:ShapeOther:5:6:0"},
        {"f:SetPoint('TOPLEFT', O, true, 2, 3)", "TOPLEFT:ShapeOther:TOPLEFT:2:3"},
        {"f:SetPoint('TOPLEFT', 1)", "TOPLEFT:ShapeParent:TOPLEFT:1:0"},
        {"f:SetPoint('LEFT') f:SetPoint('RIGHT', O) f:SetPoint('left', 9, 9)",
         "RIGHT:ShapeOther:RIGHT:0:0 LEFT:ShapeParent:LEFT:9:9"},
        {"f:SetAllPoints()", "TOPLEFT:ShapeParent:TOPLEFT:0:0 BOTTOMRIGHT:ShapeParent:BOTTOMRIGHT:0:0"},
        {"f:SetAllPoints(O)", "TOPLEFT:ShapeOther:TOPLEFT:0:0 BOTTOMRIGHT:ShapeOther:BOTTOMRIGHT:0:0"},
        {"f:SetAllPoints('ShapeOther')", "TOPLEFT:ShapeOther:TOPLEFT:0:0 BOTTOMRIGHT:ShapeOther:BOTTOMRIGHT:0:0"},
        {"f:SetAllPoints('NoSuchShapeFrame')",
         "TOPLEFT:ShapeParent:TOPLEFT:0:0 BOTTOMRIGHT:ShapeParent:BOTTOMRIGHT:0:0"},
        {"f:SetAllPoints(ShapeAnon)", "TOPLEFT:anon:TOPLEFT:0:0 BOTTOMRIGHT:anon:BOTTOMRIGHT:0:0"},
        {"f:SetAllPoints({})", "TOPLEFT:ShapeParent:TOPLEFT:0:0 BOTTOMRIGHT:ShapeParent:BOTTOMRIGHT:0:0"},
        {"f:SetPoint('LEFT') f:SetAllPoints(O) f:SetPoint('TOPLEFT', 1, 1)",
         "BOTTOMRIGHT:ShapeOther:BOTTOMRIGHT:0:0 TOPLEFT:ShapeParent:TOPLEFT:1:1"},
        {"f = P:CreateTexture() f:SetAllPoints()",
         "TOPLEFT:ShapeParent:TOPLEFT:0:0 BOTTOMRIGHT:ShapeParent:BOTTOMRIGHT:0:0"},
        {"f = P:CreateLine() f:SetAllPoints(O)", "TOPLEFT:ShapeOther:TOPLEFT:0:0 BOTTOMRIGHT:ShapeOther:BOTTOMRIGHT:0:0"},
        // A SetPoint of the object's own is what SetAllPoints calls.
        {"f.SetPoint = function(self, p, r, rp, x, y) getmetatable(self).__index.SetPoint(self, p, r, rp, x + 1, y + 1) end"
         " f:SetAllPoints(O)",
         "TOPLEFT:ShapeOther:TOPLEFT:1:1 BOTTOMRIGHT:ShapeOther:BOTTOMRIGHT:1:1"},
    };
    for (const auto& [calls, expected] : shapes) {
        // The call text is printed on failure, since one loop checks all shapes and the line
        // number alone wouldn't tell which one broke.
        EXPECT_EQ(lua(prelude + calls + " return dump(f)"), expected) << calls;
    }
    // Calling with a dot leaves out the object, so the point's text arrives as self. Both
    // functions must then fail with a plain Lua error and not touch UIParent. The position at the
    // front of the error is stripped before comparing, which leaves the message itself.
    expect_cases({
        {"local ok, err = pcall(UIParent.SetPoint, 'TOPLEFT', UIParent, 'TOPLEFT')"
         " return tostring(ok) .. ' ' .. tostring(err):gsub('^.-:%d+: ', '')",
         "false bad argument #1 to 'rawget' (table expected, got string)"},
        {"local ok, err = pcall(UIParent.SetAllPoints, 'TOPLEFT', UIParent)"
         " return tostring(ok) .. ' ' .. tostring(err):gsub('^.-:%d+: ', '')",
         "false attempt to call method 'ClearAllPoints' (a nil value)"},
    });
}

// The end of an addon's load reads the objects it made and the older ones
// that name its addon; the answer must be what a look at every object
// gives, for a developer's addon (answered from its own list), a Blizzard
// addon and an addon that made nothing.
TEST_F(BootstrapFrames, AnAddonsLoadTakesItsNewObjectsAndTheOlderOnesThatNameIt) {
    // The expected answer is worked out by walk, a plain pass over all objects that takes those
    // past createdBefore and the older ones whose _addon matches. Both are compared for four addon
    // names and for each cut from 0 to one past the end, so off-by-one errors at either edge show.
    // In the last list MineChild appears although no addon was loading when it was made: it takes
    // the addon from its parent. The frame Loose has neither and is absent.
    expect_cases({
        {R"(
            local frames = __SKV_FRAMES
            local function loading(addon) rawset(_G, '__SKV_CURRENT_LOADING_ADDON', addon) end
            loading('Mine')
            local early = CreateFrame('Frame', 'MineEarly')
            early:CreateTexture()
            loading('Blizzard_Other')
            CreateFrame('Frame', 'BlizzOld', UIParent, 'BackdropTemplate')
            loading(nil)
            CreateFrame('Frame', 'Loose')
            CreateFrame('Frame', 'MineChild', early)
            local before = #frames
            loading('Theirs')
            CreateFrame('Frame', 'TheirsNew'):CreateFontString()
            loading(nil)
            local function walk(addon, createdBefore)
              local list = {}
              for i = 1, #frames do
                if i > createdBefore or rawget(frames[i], '_addon') == addon then list[#list + 1] = frames[i] end
              end
              return list
            end
            for _, addon in ipairs({ 'Mine', 'Theirs', 'Blizzard_Other', 'Nobody' }) do
              for createdBefore = 0, #frames + 1 do
                local got, want = __SKV_FramesOfLoad(addon, createdBefore), walk(addon, createdBefore)
                if #got ~= #want then return addon .. ' ' .. createdBefore .. ': ' .. #got .. ' of ' .. #want end
                for i = 1, #want do
                  if got[i] ~= want[i] then return addon .. ' ' .. createdBefore .. ': differs at ' .. i end
                end
              end
            end
            local names = {}
            for _, f in ipairs(__SKV_FramesOfLoad('Mine', before)) do names[#names + 1] = f:GetName() or f._type end
            return table.concat(names, ','))",
         "MineEarly,Texture,MineChild,TheirsNew,FontString"},
    });
}

// OnShow runs when a frame becomes visible, not when it is marked shown. Showing c under a hidden
// parent gives shown but not visible and runs nothing; showing the parent then runs the child's
// handler before the parent's.
TEST_F(BootstrapFrames, ShowAndHideRunChildrenFirst) {
    // Resetting a region clears its size and anchors but keeps its type and the addon's own
    // fields. The text "100Texture" is keep 1, width 0, no points, and the type.
    expect_cases({
        {R"(
            ORDER = {}
            local p = CreateFrame('Frame', nil, UIParent) p:Hide()
            local c = CreateFrame('Frame', nil, p) c:Hide()
            for _, f in ipairs({ p, c }) do
              f:SetScript('OnShow', function(self) ORDER[#ORDER + 1] = self == p and 'parent' or 'child' end)
            end
            c:Show()
            local state = tostring(c:IsShown()) .. tostring(c:IsVisible()) .. #ORDER
            p:Show()
            return state .. ' ' .. table.concat(ORDER, ','))",
         "truefalse0 child,parent"},
        {"SetUIVisibility(false) local v = tostring(PlayerFrame:IsVisible()) SetUIVisibility(true) return v .. tostring(PlayerFrame:IsVisible())",
         "falsetrue"},
        {"local t = CreateFrame('Frame'):CreateTexture() t.keep = 1 t:SetSize(3, 4) t:SetPoint('CENTER')"
         " __SKV_SetRegionToDefaults(t) return t.keep .. t._width .. #t._points .. t._type",
         "100Texture"},
    });
}

// Frame a keeps its place ahead of b even after it unregisters and registers again. A frame that
// asked for one event by name and for all events hears that event once.
TEST_F(BootstrapFrames, EventsReachFramesInRegistrationOrder) {
    // The list of listeners may change while an event is being sent. A frame registered by a
    // handler waits for the next event, so late first hears number 2. A frame that unregisters
    // itself must not make the next one be skipped, which gives 1,2,3 and then 2,3. An error in
    // one handler doesn't keep the others from running.
    expect_cases({
        {R"(
            HEARD = {}
            local a, b = CreateFrame('Frame'), CreateFrame('Frame')
            for name, f in pairs({ a = a, b = b }) do
              f:SetScript('OnEvent', function(self, event, x) HEARD[#HEARD + 1] = name .. event .. tostring(x) end)
            end
            a:RegisterEvent('BAG_UPDATE') b:RegisterEvent('BAG_UPDATE') a:UnregisterEvent('BAG_UPDATE') a:RegisterEvent('BAG_UPDATE')
            __SKV_FireEvent('BAG_UPDATE', 1)
            return table.concat(HEARD, ','))",
         "aBAG_UPDATE1,bBAG_UPDATE1"},
        {R"(
            HEARD = {}
            local f = CreateFrame('Frame')
            f:SetScript('OnEvent', function(self, event) HEARD[#HEARD + 1] = event end)
            f:RegisterEvent('BAG_UPDATE_DELAYED') f:RegisterAllEvents()
            __SKV_FireEvent('BAG_UPDATE_DELAYED') __SKV_FireEvent('PLAYER_MONEY')
            local registered = tostring(f:IsEventRegistered('UNIT_AURA'))
            f:UnregisterAllEvents()
            return table.concat(HEARD, ',') .. registered)",
         "BAG_UPDATE_DELAYED,PLAYER_MONEYtrue"},
        {R"(
            HEARD = {}
            local late = CreateFrame('Frame')
            late:SetScript('OnEvent', function(self, event, n) HEARD[#HEARD + 1] = 'late' .. n end)
            local first = CreateFrame('Frame')
            first:SetScript('OnEvent', function(self, event, n) HEARD[#HEARD + 1] = 'first' .. n late:RegisterEvent('PLAYER_MONEY') end)
            first:RegisterEvent('PLAYER_MONEY')
            __SKV_FireEvent('PLAYER_MONEY', 1) __SKV_FireEvent('PLAYER_MONEY', 2)
            return table.concat(HEARD, ','))",
         "first1,first2,late2"},
        {R"(
            HEARD = {}
            local frames = {}
            for i = 1, 3 do
              frames[i] = CreateFrame('Frame')
              frames[i]:RegisterAllEvents()
              frames[i]:SetScript('OnEvent', function(self) HEARD[#HEARD + 1] = i if i == 1 then self:UnregisterAllEvents() end end)
            end
            __SKV_FireEvent('PLAYER_MONEY') __SKV_FireEvent('PLAYER_MONEY')
            frames[2]:UnregisterAllEvents() frames[3]:UnregisterAllEvents()
            return table.concat(HEARD, ','))",
         "1,2,3,2,3"},
        {R"(
            HEARD = {}
            local f = CreateFrame('Frame')
            f:RegisterEvent('PLAYER_MONEY')
            f:SetScript('OnEvent', function(self, e) error('broken') end)
            local g = CreateFrame('Frame')
            g:RegisterEvent('PLAYER_MONEY')
            g:SetScript('OnEvent', function(self, e) HEARD[#HEARD + 1] = e end)
            __SKV_FireEvent('PLAYER_MONEY')
            return table.concat(HEARD, ','))",
         "PLAYER_MONEY"},
    });
}

// A plain callback gets nil where a frame's callback gets the frame, then the event's arguments;
// hence two arguments, nil and p. The unit filter ignores case, so PLAYER matches 'player'. A
// filter of 5 never matches, or the count would jump by 100.
TEST_F(BootstrapFrames, EventCallbacks) {
    expect_cases({
        {R"(
            GOT = {}
            RegisterEventCallback('E', function(...) GOT[#GOT + 1] = select('#', ...) .. tostring((...)) .. tostring(select(2, ...)) end)
            local f = CreateFrame('Frame')
            f:RegisterEventCallback('E', function(frame, x) GOT[#GOT + 1] = tostring(frame == f) .. x end)
            __SKV_FireEvent('E', 'p')
            return table.concat(GOT, ','))",
         "2nilp,truep"},
        {R"(
            GOT = 0
            RegisterUnitEventCallback('U', function() GOT = GOT + 1 end, 'player')
            RegisterUnitEventCallback('U', function() GOT = GOT + 100 end, 5)
            __SKV_FireEvent('U', 'PLAYER') __SKV_FireEvent('U', 'target')
            return GOT)",
         "1"},
        {R"(
            GOT = 0
            local c = C_FunctionContainers.CreateCallback(function() GOT = GOT + 1 end)
            RegisterEventCallback('C', c) c:Cancel() __SKV_FireEvent('C')
            return GOT .. tostring(c:IsCancelled()))",
         "0true"},
        {"RegisterEventCallback(5, print)", "error: A/a.lua:1: Usage: RegisterEventCallback(eventName, callback)"},
        {"local f = CreateFrame('Frame')\nf:RegisterUnitEventCallback('E', 5, 'player')",
         "error: A/a.lua:2: Usage: RegisterEventCallback(eventName, callback)"},
        {"C_FunctionContainers.CreateCallback(5)", "error: A/a.lua:1: Usage: C_FunctionContainers.CreateCallback(func)"},
        {R"(
            local f = function() GOT = 'no' end
            GOT = 'yes'
            RegisterEventCallback('R', f) UnregisterEventCallback('R', f) __SKV_FireEvent('R')
            return GOT)",
         "yes"},
    });
}

// The flag has to change before the PLAYER_LOGIN handlers run, not after, because addons ask
// IsLoggedIn inside them. An earlier event such as VARIABLES_LOADED must still see false.
TEST_F(BootstrapFrames, LoggedInTurnsTrueForPlayerLogin) {
    expect_cases({{R"(
        SEEN = {}
        local f = CreateFrame('Frame')
        f:RegisterEvent('VARIABLES_LOADED') f:RegisterEvent('PLAYER_LOGIN')
        f:SetScript('OnEvent', function(self, e) SEEN[#SEEN + 1] = e .. '=' .. tostring(IsLoggedIn()) end)
        __SKV_FireEvent('VARIABLES_LOADED') __SKV_FireEvent('PLAYER_LOGIN')
        return table.concat(SEEN, ','))",
                   "VARIABLES_LOADED=false,PLAYER_LOGIN=true"}});
}

// A tick returns how many handlers and timers it ran. OnUpdate handlers run first, parent before
// child, then the timers that are due. A timer started during the tick waits for the next one even
// with a delay of 0, or a handler that restarts its timer could keep the tick from ending.
TEST_F(BootstrapFrames, TickRunsItsStepsInOrder) {
    // The third case goes on with the world of the second: root's handler is gone, child's is
    // still set, and the timer named later is now due, which makes 2. __SKV_ScheduledWork first
    // tells whether work is due on each tick. When it isn't, the second value is the time to the
    // nearest timer, 2 and not 5.
    expect_cases({
        {"return __SKV_TickSimulation(0.1) .. ' ' .. tostring(__SKV_ScheduledWork())", "0 false"},
        {R"(
            ORDER = {}
            local root = CreateFrame('Frame', nil, UIParent)
            local child = CreateFrame('Frame', nil, root)
            local hidden = CreateFrame('Frame', nil, UIParent) hidden:Hide()
            root:SetScript('OnUpdate', function(self, e) ORDER[#ORDER + 1] = 'root' .. e
              C_Timer.After(0, function() ORDER[#ORDER + 1] = 'later' end) end)
            child:SetScript('OnUpdate', function() ORDER[#ORDER + 1] = 'child' end)
            hidden:SetScript('OnUpdate', function() ORDER[#ORDER + 1] = 'hidden' end)
            C_Timer.After(0, function() ORDER[#ORDER + 1] = 'timer' end)
            local n = __SKV_TickSimulation(0.5)
            root:SetScript('OnUpdate', nil)
            return n .. ' ' .. table.concat(ORDER, ',') .. ' ' .. tostring(__SKV_ScheduledWork()))",
         "3 root0.5,child,timer true"},
        {"local n = __SKV_TickSimulation(0.1) return n .. table.concat(ORDER, ',')", "2root0.5,child,timer,child,later"},
        {"for _, f in ipairs(__SKV_FRAMES) do f:SetScript('OnUpdate', nil) end C_Timer.After(2, print) C_Timer.After(5, print)"
         " local every, due = __SKV_ScheduledWork() return tostring(every) .. ' ' .. due",
         "false 2"},
    });
}

// The walk reads each frame when it reaches it: what an earlier handler of
// the same tick changes decides whether a later frame's handler runs.
TEST_F(BootstrapFrames, AnOnUpdateWalkSeesWhatEarlierHandlersOfTheTickChanged) {
    // In the first case a runs and changes the four frames after it. It hides b, which is skipped;
    // it shows c and gives d a handler, and both run; e runs, but its child was hidden. That makes
    // 4. Each case but the last takes its handlers off at the end, because the next one ticks the
    // same world and would count them.
    expect_cases({
        {R"(
            ORDER = {}
            local function note(name) return function() ORDER[#ORDER + 1] = name end end
            local a = CreateFrame('Frame', nil, UIParent)
            local b = CreateFrame('Frame', nil, UIParent) b:SetScript('OnUpdate', note('b'))
            local c = CreateFrame('Frame', nil, UIParent) c:Hide() c:SetScript('OnUpdate', note('c'))
            local d = CreateFrame('Frame', nil, UIParent)
            local e = CreateFrame('Frame', nil, UIParent) e:SetScript('OnUpdate', note('e'))
            local below = CreateFrame('Frame', nil, e) below:SetScript('OnUpdate', note('below'))
            a:SetScript('OnUpdate', function()
              ORDER[#ORDER + 1] = 'a' b:Hide() c:Show() d:SetScript('OnUpdate', note('d')) below:Hide()
            end)
            local n = __SKV_TickSimulation(0.1)
            a:SetScript('OnUpdate', nil)
            for _, f in ipairs({ b, c, d, e }) do f:SetScript('OnUpdate', nil) end
            return n .. ' ' .. table.concat(ORDER, ','))",
         "4 a,c,d,e"},
        // A root shown when the tick starts is walked even when a handler
        // before it hides it; its hidden children are not.
        {R"(
            ORDER = {}
            local first = CreateFrame('Frame')
            local second = CreateFrame('Frame')
            local child = CreateFrame('Frame', nil, second)
            first:SetScript('OnUpdate', function() ORDER[#ORDER + 1] = 'first' second:Hide() child:Hide() end)
            second:SetScript('OnUpdate', function() ORDER[#ORDER + 1] = 'second' end)
            child:SetScript('OnUpdate', function() ORDER[#ORDER + 1] = 'child' end)
            local n = __SKV_TickSimulation(0.1)
            for _, f in ipairs({ first, second, child }) do f:SetScript('OnUpdate', nil) end
            return n .. ' ' .. table.concat(ORDER, ','))",
         "2 first,second"},
        // The walk goes 64 frames deep from a root: UIParent and 63 below it.
        {R"(
            local parent, ran = UIParent, 0
            for i = 1, 70 do
              parent = CreateFrame('Frame', nil, parent)
              parent:SetScript('OnUpdate', function() ran = ran + 1 end)
            end
            local n = __SKV_TickSimulation(0.1)
            return n .. ' ' .. ran)",
         "63 63"},
    });
}

// The kept case forms are dropped when there are too many; what comes after
// is converted and kept again, and a non-string is converted but not kept.
TEST_F(BootstrapFrames, KeptCaseFormsSurviveBeingDropped) {
    // The two loops overfill the kept lower-case and upper-case forms. 'Text1' and 'point1' were
    // among the first entries, so asking for them again shows that a dropped form is converted
    // anew. 'topLeft' is asked for twice to read it once as converted and once as kept. The number
    // 12 must come back as text.
    expect_cases({{R"(
        local m = __SKV_FRAME_MODEL
        for i = 1, 9000 do m.lowered('Text' .. i) end
        for i = 1, 1100 do m.upperText('point' .. i) end
        return m.lowered('Text1') .. m.lowered('Text9000') .. m.lowered('ABC') .. m.lowered(12)
          .. m.upperText('point1') .. m.upperText('topLeft') .. m.upperText('topLeft'))",
                   "text1text9000abc12POINT1TOPLEFTTOPLEFT"}});
}

// The walk goes only toward the frames that were given an OnUpdate handler,
// however it was given: a handler that gives one to, or moves one under, a
// frame the walk hasn't reached yet is still heard in the same tick.
TEST_F(BootstrapFrames, AnOnUpdateWalkFindsEveryHandlerHoweverItCame) {
    // NOTE has to be a global, because the XML below names its handler by a global's name. It logs
    // the frame's name, so ORDER shows who ran and in what order.
    lua("ORDER = {} function NOTE(self) ORDER[#ORDER + 1] = self:GetName() end");
    // An empty string means the XML loaded without an error. ASSERT stops the test otherwise,
    // since the first case reads XmlUpdate.
    ASSERT_EQ(load_xml(R"(<Ui>
  <Frame name="XmlUpdate" parent="UIParent"><Scripts><OnUpdate function="NOTE"/></Scripts></Frame>
</Ui>)"),
              "");
    // In the second case mover starts under a hidden frame. First moves it under Later, which the
    // walk reaches afterwards, so it runs in the same tick, and both ticks count 2. In the last
    // case a tick that heard Child adds the name and a 1, and a tick with Child or its parent
    // hidden adds a 0. The count goes into a local first, so that #ORDER is read after the tick
    // has added its names.
    expect_cases({
        {R"(
            local hooked = CreateFrame('Frame', 'Hooked', UIParent) hooked:HookScript('OnUpdate', NOTE)
            local n = __SKV_TickSimulation(0.1)
            XmlUpdate:SetScript('OnUpdate', nil) hooked:SetScript('OnUpdate', nil)
            return n .. ' ' .. table.concat(ORDER, ','))",
         "2 XmlUpdate,Hooked"},
        {R"(
            ORDER = {}
            local first = CreateFrame('Frame', 'First', UIParent)
            local later = CreateFrame('Frame', 'Later', UIParent)
            local away = CreateFrame('Frame') away:Hide()
            local mover = CreateFrame('Frame', 'Mover', away) mover:SetScript('OnUpdate', NOTE)
            first:SetScript('OnUpdate', function(self) NOTE(self) mover:SetParent(later) end)
            local n = __SKV_TickSimulation(0.1)
            local again = __SKV_TickSimulation(0.1)
            first:SetScript('OnUpdate', nil) mover:SetScript('OnUpdate', nil)
            return n .. again .. ' ' .. table.concat(ORDER, ','))",
         "22 First,Mover,First,Mover"},
        {R"(
            ORDER = {}
            local first = CreateFrame('Frame', 'Maker', UIParent)
            local later = CreateFrame('Frame', 'Holder', UIParent)
            first:SetScript('OnUpdate', function(self)
              NOTE(self)
              local made = CreateFrame('Frame', 'Made', later) made:SetScript('OnUpdate', NOTE)
              self:SetScript('OnUpdate', nil)
            end)
            local n = __SKV_TickSimulation(0.1)
            Made:SetScript('OnUpdate', nil)
            return n .. ' ' .. table.concat(ORDER, ','))",
         "2 Maker,Made"},
        // Between ticks, whatever shows or hides a frame on the way is heard
        // at the next tick: Show, Hide, SetShown, the inspector's edit.
        {R"(
            ORDER = {}
            local parent = CreateFrame('Frame', 'Parent', UIParent)
            local child = CreateFrame('Frame', 'Child', parent) child:SetScript('OnUpdate', NOTE)
            local function tick() local n = __SKV_TickSimulation(0.1) ORDER[#ORDER + 1] = n end
            tick()
            parent:Hide() tick()
            parent:SetShown(true) tick()
            child:SetShown(false) tick()
            __SKV_ApplyInspectorEdit(child._dagId, 10, 10, 1, 'MEDIUM', 1, true, 0, 0) tick()
            parent:Hide() parent:Show() tick()
            child:SetScript('OnUpdate', nil)
            return table.concat(ORDER, ','))",
         "Child,1,0,Child,1,0,Child,1,Child,1"},
    });
}

// Blizzard's error handler counts the levels below it to find the level
// an error was raised at: every level counts, C functions and tail calls
// as the game counts them, at any depth.
TEST_F(BootstrapFrames, CallstackHeightCountsEveryLevelBelowItsCaller) {
    // The helpers store a result in a local before returning it, because a direct return of a call
    // would be a tail call and change the stack. nest(n) is then exactly n levels above nest(0),
    // which gives 1, 5, 40 and 300. pcall adds one level for itself. tail is the one helper that
    // does make a tail call, and the level it gives up must still be counted as one.
    expect_cases({{R"(
        local function height() local h = GetCallstackHeight() return h end
        local function nest(n) if n == 0 then local h = height() return h end local h = nest(n - 1) return h end
        local function tail() return height() end
        local base = nest(0)
        local counted = {}
        for _, n in ipairs({ 1, 5, 40, 300 }) do counted[#counted + 1] = nest(n) - base end
        local _, viaPcall = pcall(nest, 0)
        local viaTail = tail()
        counted[#counted + 1] = viaPcall - base
        counted[#counted + 1] = viaTail - height()
        return (base > 0 and 'some ' or 'none ') .. table.concat(counted, ','))",
                   "some 1,5,40,300,1,1"}});
}

// The failing handler counts as run, so the tick returns 2 while RAN is 1. Its error must be
// reported once and must not stop the frame after it.
TEST_F(BootstrapFrames, AFailingOnUpdateIsReportedAndTheNextFramesRun) {
    lua(R"(
        RAN = 0
        local bad = CreateFrame('Frame', nil, UIParent) bad:SetScript('OnUpdate', function() error('tick broke') end)
        local good = CreateFrame('Frame', nil, UIParent) good:SetScript('OnUpdate', function() RAN = RAN + 1 end))");
    // Empties the messages before the tick, so that the count below sees this tick's errors alone.
    messages();
    EXPECT_EQ(lua("local n = __SKV_TickSimulation(0.1) return n .. RAN"), "21");
    EXPECT_EQ(count(messages(), "tick broke"), 1u);
    // HasScript goes by the kind of argument here: a name it doesn't know still answers true, a
    // number answers false.
    EXPECT_EQ(lua("return tostring(CreateFrame('Frame'):HasScript('NotAScript')) .. tostring(CreateFrame('Frame'):HasScript(4))"),
              "truefalse");
}

// A script handler or a registered callback that isn't a function is
// refused when it is given, with a usage error at the caller's line (a tail
// call's too), rather than kept to fail at a later event or tick in the
// program's own file. A nil handler still clears a script.
TEST_F(BootstrapFrames, AHandlerThatIsNotAFunctionIsRefusedWhereItIsGiven) {
    // Makes one target for each way of giving a handler: a frame, an animation group, an animation
    // and a callback registry. OnLoad has to run before use, as the mixin alone doesn't set up the
    // registry's own tables.
    lua("F = CreateFrame('Frame', nil, UIParent) GROUP = F:CreateAnimationGroup() ALPHA = GROUP:CreateAnimation('Alpha') "
        "REGISTRY = CreateFromMixins(CallbackRegistryMixin) REGISTRY:OnLoad()");
    // The usage text names the type of the object that was called, so an alpha animation says
    // Alpha and not Animation. HookScript refuses nil, unlike SetScript, where nil clears the
    // handler. The registry's other entry points pass their function on and so answer with
    // RegisterCallback's message.
    const Case cases[] = {
        {"F:SetScript('OnUpdate', 'not a function')", "Usage: Frame:SetScript(scriptType, handler)"},
        {"F:SetScript('OnEvent', false)", "Usage: Frame:SetScript(scriptType, handler)"},
        {"F:HookScript('OnShow', nil)", "Usage: Frame:HookScript(scriptType, handler)"},
        {"F:HookScript('OnShow', {})", "Usage: Frame:HookScript(scriptType, handler)"},
        {"GROUP:SetScript('OnFinished', 1)", "Usage: AnimationGroup:SetScript(scriptType, handler)"},
        {"ALPHA:HookScript('OnPlay', 'x')", "Usage: Alpha:HookScript(scriptType, handler)"},
        {"hooksecurefunc('print', 'x')", "Usage: hooksecurefunc([table,] \"function\", hookfunc)"},
        {"REGISTRY:RegisterCallback('E', nil)", "CallbackRegistryMixin:RegisterCallback 'func' requires function type."},
        {"REGISTRY:RegisterCallbackWithHandle('E', 'x', {})",
         "CallbackRegistryMixin:RegisterCallback 'func' requires function type."},
        {"EventRegistry:RegisterFrameEventAndCallback('PLAYER_LOGIN', 'x')",
         "CallbackRegistryMixin:RegisterCallback 'func' requires function type."},
    };
    for (const Case& c : cases) {
        // With "return " in front the call becomes a tail call, which takes the caller's level off
        // the stack. The error must name the right line in both forms.
        for (const std::string form : {"", "return "}) {
            // The bad call sits on the second line of a chunk named Demo/give.lua, so the place in
            // front of the message proves that the caller is blamed and not the engine's code.
            // pcall hands the error back as the answer.
            EXPECT_EQ(lua("local function give()\n  " + form + c.expression +
                              "\nend\nlocal ok, answer = pcall(give)\nreturn answer",
                          "@Demo/give.lua"),
                      "Demo/give.lua:2: " + c.expected)
                << form << c.expression;
        }
    }
    // Clears earlier messages, so that the check for silence further down covers the steps from
    // here on.
    messages();
    // A refused handler must leave nothing behind: no script on the frame or the group, and no
    // entry in the registry's callback table.
    EXPECT_EQ(lua("return tostring(F:GetScript('OnUpdate')) .. tostring(F:GetScript('OnShow')) .. "
                  "tostring(GROUP:GetScript('OnFinished')) .. tostring(next(REGISTRY._callbacks))"),
              "nilnilnilnil");
    // Goes through the routes on which a wrongly kept handler would fail later: the tick, showing
    // the frame, the login event and the registry's own event.
    lua("__SKV_TickSimulation(0.1) F:Hide() F:Show() __SKV_FireEvent('PLAYER_LOGIN') REGISTRY:TriggerEvent('E')");
    EXPECT_TRUE(messages().empty());

    // A real function still works, and a hook set on it runs along with it. Setting nil then
    // removes the script, so the second tick leaves RAN at 1.
    EXPECT_EQ(lua("RAN = 0 F:SetScript('OnUpdate', function() RAN = RAN + 1 end) F:HookScript('OnUpdate', tostring) "
                  "__SKV_TickSimulation(0.1) F:SetScript('OnUpdate', nil) __SKV_TickSimulation(0.1) "
                  "return RAN .. tostring(F:GetScript('OnUpdate'))"),
              "1nil");
}

// Over three ticks a hidden frame runs once in mode 3 and three times in mode 4, and a shown frame
// in mode 4 also runs three times, not twice per tick. Mode 2 runs a visible frame once, and mode
// 0 never runs it.
TEST_F(BootstrapFrames, OnUpdateModes) {
    // A frame that has had its one run goes back to mode 0, which is the 0 before the space. The
    // final 2 is the length of the list of frames updated even when hidden; it equals the number
    // of frames still in mode 4, so a finished one-time frame doesn't stay in it.
    expect_cases({{R"(
        RUNS = {}
        local function counter(name) return function() RUNS[name] = (RUNS[name] or 0) + 1 end end
        local once = CreateFrame('Frame', nil, UIParent) once:Hide() once:SetOnUpdateMode(3) once:SetScript('OnUpdate', counter('once'))
        local always = CreateFrame('Frame', nil, UIParent) always:Hide() always:SetOnUpdateMode(4) always:SetScript('OnUpdate', counter('always'))
        local shown = CreateFrame('Frame', nil, UIParent) shown:SetOnUpdateMode(4) shown:SetScript('OnUpdate', counter('shown'))
        local visibleOnce = CreateFrame('Frame', nil, UIParent) visibleOnce:SetOnUpdateMode(2) visibleOnce:SetScript('OnUpdate', counter('visibleOnce'))
        local off = CreateFrame('Frame', nil, UIParent) off:SetOnUpdateMode(0) off:SetScript('OnUpdate', counter('off'))
        for i = 1, 3 do __SKV_TickSimulation(0.1) end
        return RUNS.once .. RUNS.always .. RUNS.shown .. RUNS.visibleOnce .. tostring(RUNS.off) .. once:GetOnUpdateMode()
          .. ' ' .. #__SKV_ANYWHERE_UPDATE_FRAMES)",
                   "1331nil0 2"}});
}

// One long tick of 5 seconds runs a one-second ticker once, not five times, and its next run is
// due one second after the new clock time. Missed runs aren't made up. Five ticks of one second
// then bring N to 6.
TEST_F(BootstrapFrames, TimersAndTickers) {
    // The second ticker is limited to three runs, so M stops at 3 although more ticks follow. It
    // must also leave the timer list, which ends with the unlimited ticker alone.
    expect_cases({{R"(
        N, M = 0, 0
        local t = C_Timer.NewTicker(1, function() N = N + 1 end)
        C_Timer.NewTicker(0.1, function() M = M + 1 end, 3)
        __SKV_TickSimulation(5)
        local afterOne = N .. ' ' .. (t.expiresAt - __SKV_CLOCK_TIME)
        for i = 1, 5 do __SKV_TickSimulation(1) end
        return afterOne .. ' ' .. N .. ' ' .. M .. ' ' .. #__SKV_TIMERS)",
                   "1 1 6 3 1"}});
}

// A hidden root belongs to the set, so that the host can learn that it is hidden, but what lies
// below it is left out. Asking about one frame also brings its parent, the frame it is anchored to
// and that frame's parent, since its position depends on them.
TEST_F(BootstrapFrames, SyncSetsAndQueries) {
    // Each row about a child holds its id, its type and whether it is shown. An unknown id answers
    // nil, not an empty set. The name search ignores case and returns each id with the addon that
    // made it.
    expect_cases({
        {R"(
            local hidden = CreateFrame('Frame', 'HiddenRoot') hidden:Hide()
            CreateFrame('Frame', 'HiddenChild', hidden)
            local inSet = {}
            for _, f in ipairs(__SKV_VisibleSyncSet()) do inSet[f._dagId] = true end
            return tostring(inSet.HiddenRoot) .. tostring(inSet.HiddenChild) .. tostring(inSet.PlayerFrame))",
         "trueniltrue"},
        {R"(
            local other = CreateFrame('Frame', 'OtherTree', CreateFrame('Frame', 'OtherRoot'))
            local f = CreateFrame('Frame', 'Asked', UIParent) f:SetPoint('TOP', other)
            f:CreateTexture('AskedTex')
            local set, children = __SKV_FrameDetailSyncSet('Asked')
            local ids = {}
            for _, o in ipairs(set) do ids[#ids + 1] = o._dagId end
            return table.concat(ids, ',') .. ' ' .. children[1][1] .. children[1][2] .. tostring(children[1][3]))",
         "Asked,UIParent,OtherTree,OtherRoot AskedTexTexturetrue"},
        {"return tostring(__SKV_FrameDetailSyncSet('Nope'))", "nil"},
        {"__SKV_CURRENT_LOADING_ADDON = 'A' CreateFrame('Frame', 'ActionButton1') __SKV_CURRENT_LOADING_ADDON = nil local m = __SKV_FrameIdsMatching('actionbutton') return #m .. m[1][1] .. m[1][2]",
         "1ActionButton1A"},
    });
}

// Calls the C++ functions that the host uses, not their Lua counterparts, and checks the results
// by reading the frames back in Lua.
TEST_F(BootstrapFrames, HostFindsFramesByIdAndMovesDraggedFrames) {
    // The addon name is set just while the button and its texture are made and cleared right
    // after, so frames made later don't count as Bar's.
    lua("__SKV_CURRENT_LOADING_ADDON = 'Bar' local b = CreateFrame('Button', 'ActionButton1') b:CreateTexture()"
        " __SKV_CURRENT_LOADING_ADDON = nil",
        "=host.cpp:1:1");
    auto matches = frame_ids_matching(world, "actionBUTTON");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0], (FrameIdMatch{"ActionButton1", "Bar"}));
    // The unnamed texture's id ends in a running number, so only its start is compared. rfind with
    // position 0 can match nowhere but at the front.
    EXPECT_EQ(matches[1].id.rfind("ActionButton1.Texture", 0), 0u);
    EXPECT_TRUE(frame_ids_matching(world, "no frame has this").empty());

    // Starts a drag at 100 to the right of and 100 below UIParent's top left corner. StartMoving
    // comes after SetMovable, which allows it.
    lua("M = CreateFrame('Frame', 'Dragged', UIParent) M:SetSize(10, 10) M:SetPoint('TOPLEFT', 100, -100)"
        " M:SetMovable(true) M:StartMoving()");
    // The result is the number of frames moved, here the single one being dragged. Vertical
    // movement is positive upward, so -5 moves it down.
    EXPECT_EQ(move_moving_frames(world, 5, -5), 1u);
    // Dragging replaces the anchor with one measured from UIParent's bottom left corner. x becomes
    // 100 + 5 = 105. y is now a height above the bottom, so it is taken from the top edge, which
    // gives 105 again. A moved frame also counts as placed by the user.
    EXPECT_EQ(lua("local p, r, rp, x, y = M:GetPoint() return p .. r:GetName() .. rp .. x .. ',' .. (UIParent:GetTop() - y)"
                  " .. tostring(M:IsUserPlaced())"),
              "TOPLEFTUIParentBOTTOMLEFT105,105true");
    // Puts a function that raises an error in place of the one the host calls. The host must get 0
    // moved frames back and not let the error escape into its own loop.
    lua("__SKV_MoveMovingFrames = function() error('x') end");
    EXPECT_EQ(move_moving_frames(world, 1, 1), 0u);
}

// Addons expect certain frames to exist even when the game's own UI isn't loaded. PlayerFrame
// stands 16 in from the left and the top and is protected, and TargetFrame is anchored to it, so
// moving one moves the other.
TEST_F(BootstrapFrames, PlaceholderFramesWithoutTheGamesUi) {
    expect_cases({
        {"return tostring(PlayerFrame:IsProtected()) .. ' ' .. PlayerFrame:GetLeft() .. ' ' .. (UIParent:GetTop() - PlayerFrame:GetTop())",
         "true 16 16"},
        {"return MinimapCluster:GetFrameStrata() .. ' ' .. select(2, TargetFrame:GetPoint()):GetName()", "LOW PlayerFrame"},
    });
}

// A widget type added later applies to objects made after it: the button made before has no Ping,
// the one made after has the method and has run onCreate. PlayerFrame was there already and must
// still get both.
TEST_F(BootstrapFrames, WidgetTypesReachObjectsMadeAfterThemAndTheDefaultFrames) {
    // The second case reads the method table raw, so a fallback can't answer, and proves that
    // Button's methods didn't leak into those of a plain frame.
    expect_cases({
        {"local before = CreateFrame('Button') __SKV_WIDGET_TYPES.Button = { methods = { Ping = function() return 'pong' end },"
         " onCreate = function(self) self._made = true end } local after = CreateFrame('Button')"
         " return tostring(before.Ping) .. after:Ping() .. tostring(after._made) .. PlayerFrame:Ping() .. tostring(PlayerFrame._made)",
         "nilpongtruepongtrue"},
        {"return tostring(rawget(getmetatable(UIParent).__index, 'Ping'))", "nil"},
    });
}

// Covers the fallback for methods the engine doesn't implement, before and after the API
// documentation arrives. Documentation changes what a stub returns, and it also decides which
// unknown names get one.
TEST_F(BootstrapFrames, MissingMethodsFallBackToTheDocumentedStubs) {
    // Reading thousands of missing fields must not turn them into stubs, nor spoil a field set
    // later: made2 was read while absent and must still read 2 once set. The final 0 shows that
    // the known method goes on working after that many lookups.
    expect_cases({
        // The client has the method: before its documentation arrives it is a bare stub.
        {"return select('#', CreateFrame('Frame'):GetBoundsRect())", "0"},
        // Absent fields asked over and over, and past the number of them kept.
        {"local f = CreateFrame('Frame') for i = 1, 5000 do local _ = f['made' .. i] end f.made2 = 2"
         " return tostring(f.made1) .. tostring(f.made4999) .. f.made2 .. select('#', f:GetBoundsRect())",
         "nilnil20"},
        {"return type(__SKV_CreateActor(CreateFrame('ModelScene')).IsShowingFloatingProjectedTextures)", "function"},
    });
    // GetBoundsRect is given two return values. GetDebugName has a real implementation, and its
    // entry is there to show that documentation doesn't replace it: the answer stays XDebug. Once
    // the documents are authoritative, a method they don't list stops being stubbed on the actor.
    world.stores().api_docs.write([](ApiDocStore& docs) {
        docs.widget_methods["SimpleFrameAPI.GetBoundsRect"] = {"1", "2"};
        docs.widget_methods["SimpleObjectAPI.GetDebugName"] = {"\"doc\""};
        docs.authoritative = true;
    });
    // Writing the store isn't enough by itself; this call carries the documented answers into the
    // Lua world, and the cases below depend on it.
    world.apply_documented_stubs();
    messages();
    // A texture answers nil for GetBoundsRect, since the entry belongs to frames. AuraContainer
    // still gives a function for an unknown name that starts with a capital, as methods do, but
    // nil for a lower-case one, which is more likely a field.
    expect_cases({
        {"local f = CreateFrame('Frame') local a, b = f:GetBoundsRect() return a .. b", "12"},
        {"return tostring(UIParent:CreateTexture().GetBoundsRect)", "nil"},
        {"return CreateFrame('Frame', 'XDebug'):GetDebugName()", "XDebug"},
        {"return type(CreateFrame('AuraContainer').AnythingAtAll) .. tostring(CreateFrame('AuraContainer').lowercase)", "functionnil"},
        {"return tostring(__SKV_CreateActor(CreateFrame('ModelScene')).IsShowingFloatingProjectedTextures)", "nil"},
    });
    // Using a stub is logged with the caller's place and the values it gave, so made-up answers
    // can be traced to the addon's line.
    EXPECT_TRUE(contains(messages(), "A/a.lua:1 called auto-stubbed Frame:GetBoundsRect() -> returned (1, 2)"));
}

}  // namespace
}  // namespace skv::lua
