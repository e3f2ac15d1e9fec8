#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/math.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "ui_fixture.h"

using namespace engine;
using glm::vec2;

namespace {

// A control that counts how often it is drawn.
struct Drawn : Control {
    int draws = 0;
    Color color = colors::WHITE;
    void draw(Canvas& c) override {
        ++draws;
        c.draw_rect(Rect2(vec2(0.0f), placed_size()), color);
    }
};

Rect2 bounds(const DrawList& list, const DrawBatch& b) {
    vec2 lo(1e9f), hi(-1e9f);
    for (uint32_t i = 0; i < b.index_count; ++i) {
        vec2 p = list.vertices[list.indices[b.index_start + i]].position;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Rect2(lo, hi - lo);
}

}  // namespace

using Drawing = UiTest;

TEST_F(Drawing, BatchesMergeByTextureAndSplitByScissor) {
    auto* a = add<ColorRect>(colors::WHITE);
    a->set_rect(Rect2(0, 0, 10, 10));
    auto* b = add<ColorRect>(colors::BLACK);
    b->set_rect(Rect2(20, 0, 10, 10));
    const DrawList& one = ui.draw_list();
    ASSERT_EQ(one.batches.size(), 1u);
    EXPECT_EQ(one.batches[0].texture.kind, TextureKind::None);
    EXPECT_EQ(one.batches[0].index_count, 12u);
    EXPECT_EQ(one.vertices.size(), 8u);

    // Text in between: plain, atlas, plain. Two labels in a row share their atlas page.
    auto* l1 = add<Label>("Hi");
    auto* l2 = add<Label>("there");
    l2->set_position({0, 40});
    scene->move_child(b, -1);
    const DrawList& text = ui.draw_list();
    ASSERT_EQ(text.batches.size(), 3u);
    EXPECT_EQ(text.batches[0].texture.kind, TextureKind::None);
    EXPECT_EQ(text.batches[1].texture.kind, TextureKind::Atlas);
    EXPECT_EQ(text.batches[1].index_count, 6u * (2 + 5));
    EXPECT_EQ(text.batches[2].texture.kind, TextureKind::None);

    // An image texture is a batch of its own; the same image twice in a row is one.
    auto tex = PixelTexture::solid(8, 4, colors::GOLD);
    l1->hide();
    l2->hide();
    auto* i1 = add<TextureRect>();
    auto* i2 = add<TextureRect>();
    i1->set_texture(tex);
    i2->set_texture(tex);
    i1->set_rect(Rect2(0, 100, 80, 40));
    i2->set_rect(Rect2(100, 100, 80, 40));
    const DrawList& images = ui.draw_list();
    ASSERT_EQ(images.batches.size(), 2u);
    EXPECT_EQ(images.batches[1].texture.kind, TextureKind::Image);
    EXPECT_EQ(images.batches[1].texture.image, tex);
    EXPECT_EQ(images.batches[1].index_count, 12u);

    // A clipping parent gives its subtree a scissor: same texture, separate batches.
    i1->hide();
    i2->hide();
    auto* clip = add<Control>();
    clip->set_rect(Rect2(50, 50, 100, 100));
    clip->set_clip_contents(true);
    auto* inside = clip->make_child<ColorRect>(colors::WHITE);
    inside->set_rect(Rect2(-20, -20, 200, 200));
    auto* after = add<ColorRect>(colors::WHITE);
    after->set_rect(Rect2(0, 300, 10, 10));
    const DrawList& clipped = ui.draw_list();
    ASSERT_EQ(clipped.batches.size(), 3u);
    EXPECT_FALSE(clipped.batches[0].clipped);
    EXPECT_TRUE(clipped.batches[1].clipped);
    expect_rect(clipped.batches[1].scissor, 50, 50, 100, 100);
    EXPECT_FALSE(clipped.batches[2].clipped);
    // The triangles are whole; the scissor does the cutting.
    expect_rect(bounds(clipped, clipped.batches[1]), 30, 30, 200, 200);
}

TEST_F(Drawing, OrderLayersModulateAndWindowUnits) {
    auto* top = add<CanvasLayer>("Top", 3);
    auto* over = top->make_child<ColorRect>(Color{1, 0, 0, 1});
    over->set_rect(Rect2(0, 0, 10, 10));
    auto* under = add<ColorRect>(Color{0, 1, 0, 1});
    under->set_rect(Rect2(0, 0, 10, 10));
    auto* faded = add<Control>();
    faded->set_modulate({1, 1, 1, 0.5f});
    auto* child = faded->make_child<ColorRect>(Color{0, 0, 1, 1});
    child->set_self_modulate({1, 1, 1, 0.5f});
    child->set_rect(Rect2(20, 0, 10, 10));
    ui.set_window_size({2560, 1440});
    const DrawList& list = ui.draw_list();
    ASSERT_EQ(list.vertices.size(), 12u);
    EXPECT_EQ(list.target_size, vec2(2560, 1440));
    // Default layer first in tree order, then the layer of index 3.
    EXPECT_EQ(list.vertices[0].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(list.vertices[4].color, (Color{0, 0, 1, 0.25f}));
    EXPECT_EQ(list.vertices[8].color, (Color{1, 0, 0, 1}));
    // Doubled to window units.
    expect_rect(bounds(list, list.batches[0]), 0, 0, 60, 20);

    top->hide();
    faded->set_modulate({1, 1, 1, 0});
    EXPECT_EQ(ui.draw_list().vertices.size(), 4u);
}

TEST_F(Drawing, ClearTrianglesShowNothingAndAreLeftOut) {
    // A screen-sized fade at rest would blend every pixel for nothing.
    auto* fade = add<ColorRect>(Color{1, 1, 1, 0});
    fade->set_rect(Rect2(0, 0, 640, 360));
    EXPECT_TRUE(ui.draw_list().empty());
    fade->set_color({1, 1, 1, 0.01f});
    EXPECT_EQ(ui.draw_list().vertices.size(), 4u);

    // A soft edge fades to clear at its outside only: kept whole.
    fade->hide();
    auto* panel = add<Panel>();
    StyleBoxFlat box = StyleBoxFlat::filled({0, 0, 0, 0.5f}, 4.0f);
    box.anti_aliased = true;
    panel->set_style(box);
    panel->set_rect(Rect2(10, 10, 100, 50));
    const DrawList& soft = ui.draw_list();
    ASSERT_FALSE(soft.empty());
    EXPECT_TRUE(std::any_of(soft.vertices.begin(), soft.vertices.end(),
                            [](const CanvasVertex& v) { return v.color.a == 0.0f; }));
}

TEST_F(Drawing, DrawingsAreKeptUntilSomethingChanges) {
    auto* d = add<Drawn>();
    d->set_rect(Rect2(0, 0, 10, 10));
    ui.draw_list();
    ui.draw_list();
    EXPECT_EQ(d->draws, 1);
    // Moving does not redraw; resizing and asking do.
    d->set_position({100, 0});
    ui.draw_list();
    EXPECT_EQ(d->draws, 1);
    EXPECT_NEAR(ui.draw_list().vertices[0].position.x, 100, 1e-4f);
    d->set_size({20, 10});
    ui.draw_list();
    EXPECT_EQ(d->draws, 2);
    d->queue_redraw();
    ui.draw_list();
    EXPECT_EQ(d->draws, 3);
    // Hidden: never drawn.
    d->hide();
    d->queue_redraw();
    ui.draw_list();
    EXPECT_EQ(d->draws, 3);

    // A button redraws when the pointer comes over it.
    auto* b = add<Button>("Quit");
    b->set_rect(Rect2(0, 100, 100, 40));
    ui.draw_list();
    Color before = ui.draw_list().vertices[0].color;
    move_mouse({50, 120});
    EXPECT_EQ(b->draw_state(), ButtonState::Hover);
    EXPECT_NE(ui.draw_list().vertices[0].color, before);
}

TEST(Canvas, ShapesTextAndTransforms) {
    DrawList list;
    Canvas c(list);
    c.draw_circle({0, 0}, 10, colors::WHITE, true, 1, false, 32);
    EXPECT_EQ(list.indices.size(), 32u * 3);
    list.clear();
    // An arc of 40 points is 39 segments, two triangles each.
    c.draw_arc({0, 0}, 20, -math::PI / 2, math::PI, 40, colors::WHITE, 8);
    EXPECT_EQ(list.indices.size(), 39u * 6);
    list.clear();
    // A full turn closes: as many segments as points.
    c.draw_arc({0, 0}, 20, 0, math::TAU, 41, colors::WHITE, 8);
    EXPECT_EQ(list.indices.size(), 40u * 6);
    list.clear();
    std::vector<vec2> bow{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    c.draw_polygon(bow, colors::WHITE);
    EXPECT_TRUE(list.empty());
    std::vector<vec2> ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
    Color per[6] = {colors::WHITE, colors::BLACK, colors::WHITE,
                    colors::BLACK, colors::WHITE, colors::BLACK};
    c.draw_polygon(ell, per);
    EXPECT_EQ(list.indices.size(), 12u);
    EXPECT_EQ(list.vertices[1].color, colors::BLACK);
    list.clear();

    // A mirrored transform: the pup facing left.
    c.draw_set_transform({100, 50}, 0, {-2, 1});
    c.draw_rect(Rect2(0, 0, 10, 5), colors::WHITE);
    expect_rect(bounds(list, list.batches[0]), 80, 50, 20, 5);
    list.clear();
    c.draw_set_transform({0, 0});

    // Text: fill quads on the atlas with the baseline where asked; the outline sits wider.
    c.draw_string(Font::Regular, {10, 40}, "Z", 24, colors::WHITE);
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].texture.kind, TextureKind::Atlas);
    Rect2 fill = bounds(list, list.batches[0]);
    EXPECT_NEAR(fill.end().y, 40, 1.5f);
    EXPECT_GT(fill.size.y, 12);
    list.clear();
    c.draw_string_outline(Font::Regular, {10, 40}, "Z", 24, 4, colors::BLACK);
    Rect2 outline = bounds(list, list.batches[0]);
    EXPECT_GT(outline.size.x, fill.size.x + 6);
    list.clear();

    // Clipping pushed on the canvas reaches the batch.
    c.push_clip_rect(Rect2(0, 0, 5, 5));
    c.draw_rect(Rect2(0, 0, 10, 10), colors::WHITE);
    c.pop_clip();
    c.draw_rect(Rect2(0, 0, 10, 10), colors::WHITE);
    ASSERT_EQ(list.batches.size(), 2u);
    EXPECT_TRUE(list.batches[0].clipped);
    EXPECT_FALSE(list.batches[1].clipped);
}

TEST(StyleBox, MarginsAndShapes) {
    StyleBoxFlat box;
    box.set_border_width_all(3);
    EXPECT_EQ(box.minimum_size(), vec2(6, 6));
    box.content_margin.left = 76;
    box.content_margin.right = 20;
    expect_rect(box.content_rect(Rect2(0, 0, 480, 80)), 76, 3, 384, 74);
    // Rounded corners shrink to fit a small box.
    std::vector<vec2> pts = rounded_rect_points(Rect2(0, 0, 20, 10), Corners::all(30), 4);
    ASSERT_EQ(pts.size(), 20u);
    for (vec2 p : pts) {
        EXPECT_GE(p.x, -1e-3f);
        EXPECT_LE(p.x, 20 + 1e-3f);
        EXPECT_GE(p.y, -1e-3f);
        EXPECT_LE(p.y, 10 + 1e-3f);
    }
    // Focus look: border only, outside the button.
    DrawList list;
    Canvas c(list);
    StyleBoxFlat focus;
    focus.draw_center = false;
    focus.set_border_width_all(7);
    focus.set_expand_margin_all(5);
    focus.border_color = Color::hex("#ffe14d");
    focus.anti_aliased = false;
    focus.draw(c, Rect2(0, 0, 100, 40));
    expect_rect(bounds(list, list.batches[0]), -5, -5, 110, 50);
    // No centre: nothing covers the middle.
    for (const CanvasVertex& v : list.vertices) {
        bool inner = v.position.x > 3 && v.position.x < 97 && v.position.y > 3 && v.position.y < 37;
        EXPECT_FALSE(inner);
    }
}
