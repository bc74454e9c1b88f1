#include "theme/themed_widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "platform/child_process.h"
#include "temp_folder.h"
#include "test_support.h"
#include "virtual_display.h"

namespace skv {
namespace {

// Runs widgets inside real toolkit frames on the CPU: the theme's atlas is
// built, frames are begun, drawn into a window and rendered to draw lists,
// and no window system or GL context is needed.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = ImGui::CreateContext();
        setup_theme(context_);
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        io.IniFilename = nullptr;
        // As the OpenGL 3 renderer declares: draw lists may pass 65,536 vertices.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    // One frame with the pointer at `mouse`, the left button held or not.
    void frame(const std::function<void()>& draw, ImVec2 mouse = ImVec2(-1, -1), bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = pressed;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw();
        ImGui::End();
        ImGui::Render();
    }

    // Presses and releases the left button at `at` over two frames.
    void click(const std::function<void()>& draw, ImVec2 at) {
        frame(draw, at, false);
        frame(draw, at, true);
        frame(draw, at, false);
    }

    ImGuiContext* context_ = nullptr;
};

TEST(ThemedWidgets, ButtonWidthIsMinimumOrContentPlusPadding) {
    const ButtonStyle primary = primary_button_style();
    EXPECT_EQ(styled_button_width(40, primary.padding, 120), 120);
    EXPECT_EQ(styled_button_width(110, primary.padding, 120), 132);
    EXPECT_EQ(styled_button_width(110, primary.padding, std::numeric_limits<float>::quiet_NaN()), 132);
    EXPECT_EQ(primary.height, 28);
    EXPECT_EQ(primary.corner_radius, 4);
    EXPECT_EQ(primary.fill, palette::kAccent);
    EXPECT_EQ(primary.label_font, (FontId{FontFamily::PlexSansSemibold, 12.5f}));
    EXPECT_EQ(primary.icon_font, (FontId{FontFamily::PhosphorFill, 14.0f}));
}

// Segments too wide for their row give up their padding alike, down to 3
// points a side (a segment narrower than that keeps what it has); a row
// with room keeps their natural widths. The control's inset (3 points a
// side) and gaps (2 points) take their part of the row first.
TEST(ThemedWidgets, SegmentsNarrowToTheirRowDownToALittlePadding) {
    struct Case { const char* what; std::vector<float> natural; float available; std::vector<float> widths; };
    const Case cases[] = {
        {"room enough", {40, 40, 40}, 200, {40, 40, 40}},
        {"the zoom presets in a narrowed side panel", {44, 44, 44, 44, 44}, 200, {37.2f, 37.2f, 37.2f, 37.2f, 37.2f}},
        {"no room left for any padding", {44, 44, 44, 44, 44}, 100, {32, 32, 32, 32, 32}},
        {"uneven labels", {60, 24}, 80, {54, 18}},
        {"a tiny segment gives what it has, the other the rest", {10, 60}, 63, {6, 49}},
        {"nothing to narrow", {}, 10, {}},
    };
    for (const Case& c : cases) {
        const std::vector<float> widths = narrowed_segment_widths(c.natural, c.available);
        ASSERT_EQ(widths.size(), c.widths.size()) << c.what;
        for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.widths[i], 1e-3) << c.what << " " << i;
    }
}

TEST(ThemedWidgets, FillSegmentsShareTheWidthOrKeepTheirOwn) {
    struct Case { std::vector<float> natural; float available; std::vector<float> widths; };
    const Case cases[] = {
        {{40, 40, 40}, 200, {190.0f / 3, 190.0f / 3, 190.0f / 3}},
        {{100, 40, 40}, 200, {100 + 10.0f / 3, 40 + 10.0f / 3, 40 + 10.0f / 3}},
        {{100, 100}, 50, {100, 100}},
        {{10}, 0, {10}},
        {{}, 100, {}},
    };
    for (const Case& c : cases) {
        const std::vector<float> widths = fill_segment_widths(c.natural, c.available);
        ASSERT_EQ(widths.size(), c.widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.widths[i], 1e-4) << i;
    }
}

TEST_F(WidgetTest, TextJobsUpperCaseAndSpaceLetters) {
    const FontId font{FontFamily::SairaSemibold, 11.5f};
    const TextJob job = styled_text_job("Addons", font, palette::kMutedText, 0.1f);
    ASSERT_EQ(job.sections.size(), 1u);
    EXPECT_EQ(job.sections[0].text, "ADDONS");
    EXPECT_FLOAT_EQ(job.sections[0].letter_spacing, 1.15f);
    TextJob plain = job;
    plain.sections[0].letter_spacing = 0;
    EXPECT_NEAR(text_job_size(job).x, text_job_size(plain).x + 5 * 1.15f, 1e-3);
    EXPECT_EQ(to_upper_text("straße éa"), "STRASSE ÉA");

    const TextJob both = icon_label_job(kIconCheck, {FontFamily::PhosphorFill, 14}, "Run", {FontFamily::Proportional, 12.5f},
                                        palette::kText);
    ASSERT_EQ(both.sections.size(), 2u);
    EXPECT_EQ(both.sections[1].leading_space, 5);
    EXPECT_EQ(text_job_size(both).y, 14);
    EXPECT_EQ(icon_label_job("", {}, "Run", {}, palette::kText).sections.size(), 1u);
    EXPECT_EQ(icon_label_job("", {}, "Run", {}, palette::kText).sections[0].leading_space, 0);
}

TEST_F(WidgetTest, StyledButtonTakesItsWidthAndClicks) {
    const ButtonStyle primary = primary_button_style();
    const TextJob content = icon_label_job("", primary.icon_font, "Install", primary.label_font, primary.text);
    Response short_button, long_button;
    int clicks = 0;
    auto draw = [&] {
        short_button = styled_button("", "Install", primary, 120);
        long_button = styled_button("", "Install", primary, 10);
        clicks += short_button.clicked ? 1 : 0;
    };
    frame(draw);
    EXPECT_EQ(short_button.rect.width(), 120);
    EXPECT_EQ(short_button.rect.height(), 28);
    EXPECT_NEAR(long_button.rect.width(), text_job_size(content).x + 22, 1e-3);

    const ImVec2 centre((short_button.rect.min.x + short_button.rect.max.x) / 2,
                        (short_button.rect.min.y + short_button.rect.max.y) / 2);
    click(draw, centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(short_button.hovered);
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
}

TEST_F(WidgetTest, SwitchAndSquareFlipOnClick) {
    bool on = false, square = true;
    Response switch_response, square_response;
    auto draw = [&] {
        switch_response = styled_checkbox(on, "Hot reload");
        square_response = checkbox_square(square);
    };
    frame(draw);
    EXPECT_EQ(switch_response.rect.height(), 18);
    EXPECT_GT(switch_response.rect.width(), 38);
    EXPECT_EQ(square_response.rect.width(), 14);
    EXPECT_EQ(square_response.rect.height(), 14);

    click(draw, ImVec2(switch_response.rect.min.x + 5, switch_response.rect.min.y + 9));
    EXPECT_TRUE(on);
    click(draw, ImVec2(square_response.rect.min.x + 7, square_response.rect.min.y + 7));
    EXPECT_FALSE(square);

    bool alone = false;
    Response bare;
    frame([&] { bare = styled_checkbox(alone, ""); });
    EXPECT_EQ(bare.rect.width(), 30);
}

TEST_F(WidgetTest, SegmentedControlSelectsTheClickedSegment) {
    const std::vector<Segment> segments = {{"Game UI", "", "The game screen"}, {"Split", "", ""}, {"Code", "", ""}};
    std::optional<std::size_t> selected;
    Response response;
    auto draw = [&] {
        response = segmented_control(segments, selected, {FontFamily::Proportional, 12.5f},
                                     {FontFamily::Proportional, 14}, 60);
    };
    frame(draw);
    EXPECT_EQ(response.rect.height(), 30);
    EXPECT_NEAR(response.rect.width(), 3 * 60 + 2 * 2 + 6, 1e-3);

    click(draw, ImVec2(response.rect.min.x + 3 + 60 + 2 + 30, response.rect.min.y + 15));
    EXPECT_EQ(selected, 1u);

    Response filled;
    frame([&] {
        filled = segmented_control_fill(segments, selected, {FontFamily::Proportional, 12.5f},
                                        {FontFamily::Proportional, 14});
    });
    EXPECT_NEAR(filled.rect.width(), ImGui::GetStyle().WindowPadding.x * -2 + 400, 1.0);
}

TEST_F(WidgetTest, TextEditGrowsItsString) {
    std::string text = "ab";
    Response edit;
    auto draw = [&] { edit = themed_text_edit(text, "Filter"); };
    click(draw, ImVec2(50, 15));
    ImGui::GetIO().AddInputCharactersUTF8("cdefghijklmnopqrstuvwxyz0123456789");
    frame(draw, ImVec2(50, 15));
    EXPECT_EQ(text, "abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_TRUE(edit.changed);
}

// A button paints its own colours: under a lowered opacity (as a disabled
// footer button is drawn) its fill and text fade with the rest.
TEST_F(WidgetTest, StyledButtonFadesWithTheStyleOpacity) {
    const ButtonStyle primary = primary_button_style();
    const auto colours = [&](float opacity) {
        frame([&] {
            ImGui::PushStyleVar(ImGuiStyleVar_Alpha, opacity);
            styled_button("", "Create & open", primary, NAN);
            ImGui::PopStyleVar();
        });
        std::set<ImU32> seen;
        for (const ImDrawVert& vertex : ImGui::FindWindowByName("test")->DrawList->VtxBuffer) seen.insert(vertex.col);
        return seen;
    };
    Rgba faded_fill = primary.fill;
    faded_fill.a = static_cast<std::uint8_t>(std::lround(primary.fill.a * 0.4f));
    EXPECT_TRUE(colours(1.0f).contains(primary.fill.packed()));
    const std::set<ImU32> faded = colours(0.4f);
    EXPECT_FALSE(faded.contains(primary.fill.packed()));
    EXPECT_FALSE(faded.contains(primary.text.packed()));
    EXPECT_TRUE(faded.contains(faded_fill.packed()));
}

// A field given a width keeps it, so a control beside it on the row stays
// in the window; one given none fills the row.
// An item placed after another inside a card's body (a group that starts
// in from the window's edge): beside the last item, or at a right edge,
// only where it fits; else at the start of the next line, at the group's
// left. Positions are on the screen, whatever the group's offset.
TEST_F(WidgetTest, AnItemGoesBesideTheLastOrAtTheRightEndOnlyWhereItFits) {
    constexpr float kGroupLeft = 38;  // the card's margin inside the window's padding
    constexpr float kCardRight = 370;
    const float row_end = 400 - ImGui::GetStyle().WindowPadding.x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        bool at_right;
        float first, next, right;
        bool beside;
        float x;  // where the next item starts
    };
    const Case cases[] = {
        {"at the card's right edge", true, 100, 80, kCardRight, true, kCardRight - 80},
        {"at the row's end", true, 100, 80, nan, true, row_end - 80},
        {"exactly the room left", true, 100, kCardRight - (kGroupLeft + 100 + spacing), kCardRight, true,
         kGroupLeft + 100 + spacing},
        {"too wide beside the last item", true, 250, 120, kCardRight, false, kGroupLeft},
        {"beside where the row holds it", false, 100, 80, nan, true, kGroupLeft + 100 + spacing},
        {"the rest of the row, to the point", false, 100, row_end - (kGroupLeft + 100 + spacing), nan, true,
         kGroupLeft + 100 + spacing},
        {"a point wider than the rest of the row", false, 100, row_end - (kGroupLeft + 100 + spacing) + 1, nan,
         false, kGroupLeft},
    };
    for (const Case& c : cases) {
        ImVec2 first_min, next_min;
        bool beside = false;
        frame([&] {
            ImGui::SetCursorPosX(kGroupLeft);
            ImGui::BeginGroup();
            ImGui::Dummy(ImVec2(c.first, 20));
            first_min = ImGui::GetItemRectMin();
            beside = c.at_right ? same_line_at_right(c.next, c.right) : same_line_if_room(c.next);
            ImGui::Dummy(ImVec2(c.next, 20));
            next_min = ImGui::GetItemRectMin();
            ImGui::EndGroup();
        });
        EXPECT_EQ(beside, c.beside) << c.what;
        EXPECT_NEAR(next_min.x, c.x, 1e-3) << c.what;
        if (c.beside) {
            EXPECT_EQ(next_min.y, first_min.y) << c.what;
        } else {
            EXPECT_NEAR(next_min.y, first_min.y + 20 + ImGui::GetStyle().ItemSpacing.y, 1e-3) << c.what;
        }
    }
}

// A button wider than the rest of its row keeps to the row: its label is
// cut with "…" and said whole on hover; one that fits is drawn whole.
TEST_F(WidgetTest, AButtonWiderThanTheRestOfItsRowCutsItsLabel) {
    const ButtonStyle look = primary_button_style();
    const std::string_view label = "Open a terminal to sign in";
    const float row_end = 400 - ImGui::GetStyle().WindowPadding.x;
    Response whole, cut;
    const auto draw = [&] {
        whole = styled_button_within("", label, look);
        ImGui::SetCursorPosX(row_end - 80);
        cut = styled_button_within("", label, look);
    };
    frame(draw);
    EXPECT_NEAR(whole.rect.width(), styled_button_natural_width("", label, look), 1e-3);
    EXPECT_LE(cut.rect.max.x, row_end);
    EXPECT_LT(cut.rect.width(), whole.rect.width());
    const ImVec2 over_cut((cut.rect.min.x + cut.rect.max.x) / 2, (cut.rect.min.y + cut.rect.max.y) / 2);
    frame(draw, over_cut);
    frame(draw, over_cut);
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(tooltip->Active);
}

TEST_F(WidgetTest, TextEditTakesTheWidthSetForIt) {
    std::string prefix;
    std::string payload;
    Response narrow;
    Response full;
    frame([&] {
        ImGui::SetNextItemWidth(110.0f);
        narrow = themed_text_edit(prefix, "Prefix");
        full = themed_text_edit(payload, "Payload");
    });
    EXPECT_EQ(narrow.rect.width(), 110.0f);
    EXPECT_NEAR(full.rect.width(), 400 - 2 * ImGui::GetStyle().WindowPadding.x, 1.0);
}

TEST_F(WidgetTest, SectionHeadingReportsItsIconButton) {
    bool clicked = false;
    Response label;
    auto draw = [&] {
        clicked = section_heading("Addons", kIconCheck, "Rescan") || clicked;
        label = section_label("Addons");
    };
    frame(draw);
    const float row_right = 400 - ImGui::GetStyle().WindowPadding.x;
    EXPECT_FALSE(clicked);
    click(draw, ImVec2(row_right - 20, ImGui::GetStyle().WindowPadding.y + 18));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(label.rect.height(), 11.5f);
}

// A wrapped label inside a tooltip wraps where the tooltip's owner said,
// not at the edge of a window that sizes itself to its text.
TEST_F(WidgetTest, WrappedLabelInATooltipKeepsTheWrapItsOwnerSet) {
    const std::string text(200, 'x');
    auto draw = [&] {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 300);
        themed_label({FontFamily::Monospace, 11}, palette::kText, text, true);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    };
    for (int i = 0; i < 3; ++i) frame(draw, ImVec2(50, 50));
    const ImGuiWindow* tooltip = nullptr;
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (window->Active && (window->Flags & ImGuiWindowFlags_Tooltip) != 0) tooltip = window;
    }
    ASSERT_NE(tooltip, nullptr);
    EXPECT_GT(tooltip->Size.x, 250.0f);
    EXPECT_LT(tooltip->Size.y, 200.0f);
}

// A click on a number field opens it for typing, as a text field would; a
// drag still drags.
TEST_F(WidgetTest, NumberFieldTakesTypingAfterOneClick) {
    constexpr int kEnter = 257;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    float value = 10.0f;
    auto draw = [&] {
        ImGui::SetNextItemWidth(200);
        drag_or_type_scalar("##width", ImGuiDataType_Float, &value, 1.0f, nullptr, nullptr, "W %g");
    };
    const ImVec2 field(60, 18);
    click(draw, field);
    frame(draw, field);
    io.AddInputCharactersUTF8("42");
    frame(draw, field);
    io.KeysDown[kEnter] = true;
    frame(draw, field);
    io.KeysDown[kEnter] = false;
    frame(draw, field);
    EXPECT_EQ(value, 42.0f);

    // Half a second on, so that the next press is no double-click.
    for (int i = 0; i < 30; ++i) frame(draw, field);
    frame(draw, field, true);
    frame(draw, ImVec2(field.x + 30, field.y), true);
    frame(draw, ImVec2(field.x + 30, field.y), false);
    frame(draw, ImVec2(field.x + 30, field.y));
    io.AddInputCharactersUTF8("7");
    frame(draw, ImVec2(field.x + 30, field.y));
    EXPECT_GT(value, 42.0f) << "the drag moved it";
    EXPECT_NE(value, 7.0f) << "a drag doesn't open the field for typing";
}

TEST_F(WidgetTest, DotGridPaintsInsideRectAndClip) {
    std::size_t dots = 0, sparse = 0, huge = 0, offset = 0, far = 0;
    frame([&] {
        // The foreground list clips to the display, 800 x 600.
        ImDrawList* painter = ImGui::GetForegroundDrawList();
        dots = paint_dot_grid(painter, {{0, 0}, {100, 50}}, {0, 0}, 10, palette::kBorder);
        sparse = paint_dot_grid(painter, {{0, 0}, {100, 50}}, {0, 0}, 3, palette::kBorder);
        offset = paint_dot_grid(painter, {{0, 0}, {100, 50}}, {5, 5}, 10, palette::kBorder);
        huge = paint_dot_grid(painter, {{-1e9f, -1e9f}, {1e9f, 1e9f}}, {0, 0}, 4, palette::kBorder);
        // So far from the origin that one more grid step rounds to none.
        far = paint_dot_grid(painter, {{0, 0}, {100, 50}}, {-0x1p60f, -0x1p60f}, 16, palette::kBorder);
        EXPECT_EQ(paint_dot_grid(painter, {{0, 0}, {0, 50}}, {0, 0}, 10, palette::kBorder), 0u);
        EXPECT_EQ(paint_dot_grid(painter, {{0, 0}, {100, 50}}, {0, 0}, std::nanf(""), palette::kBorder), 0u);
    });
    EXPECT_EQ(dots, 11u * 6u);
    EXPECT_EQ(sparse, 0u);
    EXPECT_EQ(offset, 10u * 5u);
    // Only the display is painted, in several batches of vertices.
    EXPECT_EQ(huge, 201u * 151u);
    EXPECT_EQ(far, 1u);

    // A renderer limited to 16-bit indices gets no grid that overflows them.
    ImGui::GetIO().BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
    frame([&] {
        ImDrawList* painter = ImGui::GetForegroundDrawList();
        huge = paint_dot_grid(painter, {{0, 0}, {800, 600}}, {0, 0}, 4, palette::kBorder);
        dots = paint_dot_grid(painter, {{0, 0}, {100, 50}}, {0, 0}, 10, palette::kBorder);
    });
    EXPECT_EQ(huge, 0u);
    EXPECT_EQ(dots, 66u);
}

// ---- the widgets drawn by the GPU in a real window ---------------------------

std::filesystem::path screenshot_program() { return test::built_program("skv-theme-screenshot"); }

struct Box {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
};

struct Pixel {
    int r = 0, g = 0, b = 0;
};

bool near_colour(Pixel p, Rgba c) {
    return std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2;
}

// Runs the program under a virtual X server. A machine that can't start the
// server or an OpenGL 3.3 context fails here, loudly: the window's drawing
// is exactly what this checks.
TEST(ThemedWidgetsOnScreen, DrawsTheWidgetsAtTheirSizesInTheirColours) {
    testing::TempFolder folder;
    const auto png_path = folder.path() / "themed_widgets.png";
    const test::VirtualDisplay display("1024x768x24");
    ASSERT_TRUE(display.error().empty()) << display.error();
    const auto run = platform::run_child(screenshot_program().string(), {png_path.string()}, std::nullopt,
                                         {{"DISPLAY", display.name()}});
    ASSERT_EQ(run.start, platform::ChildOutcome::Start::Started) << run.start_error;
    ASSERT_EQ(run.exit_code, 0) << run.err << run.out;

    std::map<std::string, Box> boxes;
    std::map<std::string, float> contents;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "content") {
            words >> name >> contents[name];
        } else {
            Box& box = boxes[name];
            words >> box.min_x >> box.min_y >> box.max_x >> box.max_y;
        }
    }

    // Sizes of what the draw lists hold.
    ASSERT_EQ(contents["primary_wide"], 110);
    EXPECT_FLOAT_EQ(boxes["primary_wide"].width(), 132);
    EXPECT_FLOAT_EQ(boxes["primary_wide"].height(), 28);
    EXPECT_FLOAT_EQ(boxes["primary_short"].width(), 120);
    EXPECT_FLOAT_EQ(boxes["primary_icon"].width(), contents["primary_icon"] + 22);
    const Box& button = boxes["primary_wide"];
    const Box& label = boxes["primary_wide_label"];
    EXPECT_NEAR((label.min_x + label.max_x) / 2, (button.min_x + button.max_x) / 2, 1.5);
    EXPECT_NEAR((label.min_y + label.max_y) / 2, (button.min_y + button.max_y) / 2, 2.0);
    for (const char* track : {"switch_on_track", "switch_off_track"}) {
        EXPECT_FLOAT_EQ(boxes[track].width(), 30) << track;
        EXPECT_FLOAT_EQ(boxes[track].height(), 16) << track;
    }
    for (const char* square : {"square_on", "square_off"}) {
        EXPECT_FLOAT_EQ(boxes[square].width(), 14) << square;
        EXPECT_FLOAT_EQ(boxes[square].height(), 14) << square;
    }
    EXPECT_FLOAT_EQ(boxes["segments_frame"].height(), 30);
    EXPECT_FLOAT_EQ(boxes["segments_fixed"].width(), 3 * 80 + 2 * 2 + 6);
    // 21 by 7 dots 10 apart, each 1.5 wide.
    EXPECT_FLOAT_EQ(boxes["dot_grid"].width(), 200 + 1.5f);
    EXPECT_FLOAT_EQ(boxes["dot_grid"].height(), 60 + 1.5f);

    // The picture the GPU drew.
    const std::string png = testing::read_file(png_path);
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                            &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 400);
    auto at = [&](float x, float y) {
        const stbi_uc* p = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)) * 4;
        return Pixel{p[0], p[1], p[2]};
    };
    const float middle_y = (button.min_y + button.max_y) / 2;
    EXPECT_TRUE(near_colour(at(button.min_x + 4, middle_y), palette::kAccent));
    EXPECT_TRUE(near_colour(at(button.min_x - 3, middle_y), palette::kPanel));
    EXPECT_TRUE(near_colour(at(boxes["square_off"].min_x + 7, boxes["square_off"].min_y + 7), palette::kFaint));
    EXPECT_TRUE(near_colour(at(width - 20, height - 20), palette::kPanel));
    std::size_t painted = 0;
    std::set<std::uint32_t> colours;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = at(static_cast<float>(x), static_cast<float>(y));
            if (!near_colour(p, palette::kPanel)) ++painted;
            colours.insert(static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b));
        }
    }
    stbi_image_free(pixels);
    EXPECT_GT(painted, static_cast<std::size_t>(width * height / 20));
    // Anti-aliased text and shapes blend into many shades.
    EXPECT_GT(colours.size(), 50u);
}

}  // namespace
}  // namespace skv
