#include <gtest/gtest.h>

#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "ui_fixture.h"

using namespace engine;
using glm::vec2;

using Layout = UiTest;

TEST_F(Layout, AnchorsOffsetsAndGrowDirections) {
    auto* parent = add<Control>("Parent");
    parent->set_offsets(0, 0, 400, 300);
    auto* child = parent->make_child<Control>("Child");
    child->set_anchors(0.5f, 0.5f, 1.0f, 1.0f);
    child->set_offsets(10, 20, -10, -20);
    expect_rect(child->rect(), 210, 170, 180, 110);
    // The parent grows: the anchored child follows at the next layout.
    parent->set_size({800, 300});
    expect_rect(child->rect(), 410, 170, 380, 110);

    // A point anchor at the right edge with only a minimum size: the grow direction decides
    // which way it spreads.
    auto* pin = parent->make_child<Control>("Pin");
    pin->set_anchors(1, 0, 1, 0);
    pin->set_custom_minimum_size({50, 20});
    struct Case {
        GrowDirection dir;
        float x;
    };
    for (Case c : {Case{GrowDirection::End, 800}, Case{GrowDirection::Begin, 750},
                   Case{GrowDirection::Both, 775}}) {
        pin->set_h_grow_direction(c.dir);
        expect_rect(pin->rect(), c.x, 0, 50, 20);
        // Shrinking to the content keeps it where it is.
        pin->reset_size();
        expect_rect(pin->rect(), c.x, 0, 50, 20);
        pin->set_offsets(0, 0, 0, 0);
    }

    // Top controls anchor against the screen.
    auto* full = add<Control>("Full");
    full->set_anchors_preset(LayoutPreset::FullRect);
    expect_rect(full->rect(), 0, 0, 1280, 720);
    auto* centred = add<Control>("Centred");
    centred->set_custom_minimum_size({100, 50});
    centred->set_anchors_and_offsets_preset(LayoutPreset::Center);
    expect_rect(centred->rect(), 590, 335, 100, 50);
    auto* corner = add<Control>("Corner");
    corner->set_custom_minimum_size({30, 10});
    corner->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 8);
    expect_rect(corner->rect(), 1280 - 38, 720 - 18, 30, 10);
    EXPECT_EQ(corner->global_position(), vec2(1242, 702));
}

TEST_F(Layout, BoxesShareRoomByRatioAndKeepMinimums) {
    auto* box = add<VBoxContainer>();
    box->set_offsets(0, 0, 300, 300);
    box->set_separation(4);
    Control* kids[3];
    for (auto& k : kids) {
        k = box->make_child<Control>();
        k->set_custom_minimum_size({20, 20});
    }
    kids[0]->set_v_size_flags(size_flags::EXPAND_FILL);
    kids[1]->set_v_size_flags(size_flags::EXPAND_FILL);
    kids[1]->set_stretch_ratio(2);
    kids[2]->set_h_size_flags(size_flags::SHRINK_CENTER);
    kids[2]->set_custom_minimum_size({50, 20});
    // 300 - 2 x 4 px of gaps = 292, of which 272 go to the two expanding children 1 : 2.
    expect_rect(kids[0]->rect(), 0, 0, 300, 272.0f / 3);
    expect_rect(kids[1]->rect(), 0, 272.0f / 3 + 4, 300, 272.0f * 2 / 3);
    expect_rect(kids[2]->rect(), 125, 280, 50, 20);

    // A share below a child's minimum: that child keeps its minimum, the other takes the rest.
    kids[1]->set_custom_minimum_size({20, 200});
    expect_rect(kids[0]->rect(), 0, 0, 300, 72);
    expect_rect(kids[1]->rect(), 0, 76, 300, 200);

    // The box's own minimum is the children's plus the gaps; hidden children count for nothing.
    EXPECT_EQ(box->combined_minimum_size(), vec2(50, 20 + 200 + 20 + 8));
    kids[1]->hide();
    EXPECT_EQ(box->combined_minimum_size(), vec2(50, 20 + 20 + 4));

    // Without expanding children a row packs at its alignment.
    auto* row = add<HBoxContainer>();
    row->set_offsets(0, 0, 200, 40);
    row->set_separation(10);
    Control* a = row->make_child<Control>();
    Control* b = row->make_child<Control>();
    a->set_custom_minimum_size({30, 10});
    b->set_custom_minimum_size({40, 10});
    row->set_alignment(BoxContainer::Alignment::Center);
    expect_rect(a->rect(), 60, 0, 30, 40);
    expect_rect(b->rect(), 100, 0, 40, 40);
    row->set_alignment(BoxContainer::Alignment::End);
    expect_rect(b->rect(), 160, 0, 40, 40);
}

TEST_F(Layout, GridMarginCenterAndPanelContainers) {
    auto* grid = add<GridContainer>();
    grid->set_columns(2);
    grid->set_h_separation(4);
    grid->set_v_separation(6);
    vec2 mins[3] = {{50, 10}, {80, 20}, {30, 30}};
    Control* cells[3];
    for (int i = 0; i < 3; ++i) {
        cells[i] = grid->make_child<Control>();
        cells[i]->set_custom_minimum_size(mins[i]);
    }
    EXPECT_EQ(grid->combined_minimum_size(), vec2(50 + 4 + 80, 20 + 6 + 30));
    grid->set_offsets(0, 0, 300, 0);
    expect_rect(cells[1]->rect(), 54, 0, 80, 20);
    expect_rect(cells[2]->rect(), 0, 26, 50, 30);
    // An expanding child's column takes what the other columns leave.
    cells[0]->set_h_size_flags(size_flags::EXPAND_FILL);
    expect_rect(cells[0]->rect(), 0, 0, 216, 20);
    expect_rect(cells[1]->rect(), 220, 0, 80, 20);

    auto* margin = add<MarginContainer>();
    margin->set_margins({5, 6, 7, 8});
    Control* inside = margin->make_child<Control>();
    inside->set_custom_minimum_size({10, 10});
    EXPECT_EQ(margin->combined_minimum_size(), vec2(22, 24));
    margin->set_offsets(0, 0, 100, 100);
    expect_rect(inside->rect(), 5, 6, 88, 86);

    auto* center = add<CenterContainer>();
    center->set_offsets(0, 0, 101, 100);
    Control* mid = center->make_child<Control>();
    mid->set_custom_minimum_size({40, 20});
    expect_rect(mid->rect(), 30, 40, 40, 20);

    auto* panel = add<PanelContainer>();
    StyleBoxFlat box;
    box.set_content_margin_all(12);
    panel->set_style(box);
    Control* content = panel->make_child<Control>();
    content->set_custom_minimum_size({100, 30});
    // Fit to content: a panel with no size of its own is its content plus the margins.
    expect_rect(panel->rect(), 0, 0, 124, 54);
    expect_rect(content->rect(), 12, 12, 100, 30);
}

TEST_F(Layout, LabelSizesComeFromTheFontMetrics) {
    FontLibrary& fonts = FontLibrary::shared();
    ASSERT_TRUE(fonts.loaded(Font::Regular));
    auto* label = add<Label>("Bones: 12");
    label->set_font_size(24);
    TextSize measured = fonts.measure("Bones: 12", Font::Regular, 24);
    float line = fonts.metrics(Font::Regular, 24).line_height;
    EXPECT_EQ(label->combined_minimum_size(), vec2(std::ceil(measured.width), std::ceil(line)));
    label->set_font(Font::Bold);
    EXPECT_GT(label->combined_minimum_size().x, std::ceil(measured.width));

    // A wrapped label in a 200 px column: as many lines as the wrap gives, and the column's
    // panel grows with it, in the same layout.
    auto* panel = add<PanelContainer>();
    StyleBoxFlat box;
    box.set_content_margin_all(10);
    panel->set_style(box);
    panel->set_custom_minimum_size({220, 0});
    auto* column = panel->make_child<VBoxContainer>();
    auto* wrapped = column->make_child<Label>();
    wrapped->set_autowrap(true);
    wrapped->set_font_size(20);
    std::string text = "•  Bring three sticks to the doghouse and bark at the gardener twice";
    wrapped->set_text(text);
    WrappedText lines = fonts.wrap(text, Font::Regular, 20, 200);
    ASSERT_GE(lines.lines.size(), 3u);
    float line20 = fonts.metrics(Font::Regular, 20).line_height;
    EXPECT_NEAR(wrapped->size().x, 200, 1e-3f);
    EXPECT_NEAR(wrapped->size().y, std::ceil(lines.lines.size() * line20), 1e-3f);
    EXPECT_NEAR(panel->size().y, wrapped->size().y + 20, 1e-3f);
    EXPECT_EQ(wrapped->line_count(), static_cast<int>(lines.lines.size()));

    // Shorter text: the panel shrinks back to fit (it has no height of its own).
    wrapped->set_text("Dig!");
    EXPECT_NEAR(panel->size().y, std::ceil(line20) + 20, 1e-3f);
    // An empty label still keeps one line.
    auto* empty = add<Label>();
    EXPECT_GT(empty->combined_minimum_size().y, 0.0f);
}

TEST_F(Layout, ContentScaleMapsTheWindowToVirtualPixels) {
    auto* full = add<Control>();
    full->set_anchors_preset(LayoutPreset::FullRect);
    ui.set_window_size({1920, 1080});
    EXPECT_EQ(ui.virtual_size(), vec2(1280, 720));
    EXPECT_EQ(full->size(), vec2(1280, 720));
    EXPECT_EQ(ui.window_to_virtual({960, 540}), vec2(640, 360));

    // A wider window shows more virtual pixels across; the height stays the base's.
    ui.set_window_size({2560, 1080});
    EXPECT_EQ(ui.virtual_size(), vec2(1280.0f * 2560 / 1920, 720));
    // Keep: the base size with bars.
    ui.set_content_stretch(ContentStretch::Keep);
    EXPECT_EQ(ui.virtual_size(), vec2(1280, 720));
    EXPECT_EQ(ui.window_to_virtual({320, 0}), vec2(0, 0));
    // A factor of 1.25 makes everything larger: fewer virtual pixels.
    ui.set_content_stretch(ContentStretch::Expand);
    ui.set_window_size({1280, 720});
    ui.set_content_scale_factor(1.25f);
    EXPECT_EQ(ui.virtual_size(), vec2(1024, 576));
    EXPECT_EQ(full->size(), vec2(1024, 576));
}
