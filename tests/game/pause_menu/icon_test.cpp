/*
 * Draws each kind of icon through a real UI server and checks the colours found at chosen points
 * of its draw list. Most kinds are a glyph on a round badge, with a rim in the tint and a darker
 * face; flags stand alone, and an unknown kind leaves the badge bare. Probe positions are given
 * relative to the icon's size, so they follow the drawing's own proportions, and a few tests also
 * walk the raw vertices to catch colours that no probe would hit.
 */
#include <cmath>

#include "draw_probe.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/ui_server.h"
#include "game/pause_menu/icon.h"

using engine::Color;
using glm::vec2;
using grivvy::Icon;

namespace {

const Color WHITE = engine::colors::WHITE;
const Color TINT = Color::hex("#ffd166");
// The badge's inner disc. Probes expecting this colour prove that the glyph leaves that spot open.
const Color FACE = TINT.darkened(0.25f);

// One icon at a time, 120 px square at (200, 100): centre (260, 160), r = 60.
struct IconTest : ::testing::Test {
    engine::SceneTree tree;
    engine::UiServer& ui = engine::UiServer::of(tree);
    const vec2 c{260, 160};
    const float r = 60;
    Icon* icon = nullptr;

    // Replaces the current icon and returns the list that shows the new one. The result is a
    // reference into the UI server, so finish with it before calling this again.
    const engine::DrawList& draw(const std::string& kind, Color tint = TINT) {
        // Both icons would cover the same square, so one left in the tree would put its own
        // triangles into the list being probed.
        if (icon) tree.root()->remove_child(icon);
        icon = tree.root()->make_child<Icon>(kind, tint);
        icon->set_position({200, 100});
        icon->set_size({120, 120});
        return ui.draw_list();
    }
    // A point in units of r from the centre.
    vec2 at(float x, float y) const { return c + vec2(x, y) * r; }
};

struct Probe {
    vec2 unit;  // offset from the centre in units of r
    // Empty means that no solid triangle may cover the point.
    std::optional<Color> colour;
};

}  // namespace

// An icon built without arguments and outside any tree already has its kind, tint, minimum size
// and mouse filter.
TEST_F(IconTest, MadeWithKindAndTintLettingTheMouseThrough) {
    Icon plain;
    EXPECT_EQ(plain.kind(), "resume");
    EXPECT_TRUE(same_colour(plain.tint(), TINT));
    EXPECT_EQ(plain.combined_minimum_size(), vec2(60, 60));
    EXPECT_EQ(plain.mouse_filter(), engine::MouseFilter::Ignore);
    Icon music("music", Color::hex("#7fffd4"));
    EXPECT_EQ(music.kind(), "music");
    EXPECT_TRUE(same_colour(music.tint(), Color::hex("#7fffd4")));
}

TEST_F(IconTest, EachKindDrawsItsGlyphOnTheBadge) {
    const Color DOOR = TINT.darkened(0.4f);
    struct KindCase {
        const char* kind;
        std::vector<Probe> probes;
    };
    // Each kind is pinned by points inside its strokes and, as a rule, one in a gap that must show
    // the face. For "sound", x = 0.3 and 0.52 are white but 0.41 between them is face, so the two
    // waves must stay separate. In pixels, 0.52 is 260 + 0.52 * 60 = 291.2. Y points down, so
    // negative values lie above the centre.
    const KindCase kinds[] = {
        {"resume", {{{0, 0}, WHITE}, {{-0.2f, 0.4f}, FACE}, {{0.55f, 0}, FACE}}},
        {"music",
         {{{-0.2f, 0.3f}, WHITE},
          {{-0.02f, -0.2f}, WHITE},
          {{0.19f, -0.35f}, WHITE},
          {{0.3f, 0.3f}, FACE}}},
        {"sound",
         {{{-0.45f, 0}, WHITE},
          {{-0.1f, 0.3f}, WHITE},
          {{0.3f, 0}, WHITE},
          {{0.52f, 0}, WHITE},
          {{0.41f, 0}, FACE}}},
        {"critter",
         {{{0, 0.08f}, WHITE},
          {{0, -0.38f}, WHITE},
          {{-0.5f, -0.25f}, WHITE},
          {{0.5f, 0.25f}, WHITE},
          {{0.5f, -0.12f}, FACE}}},
        {"borrower",
         {{{-0.1f, 0.12f}, WHITE},
          {{0.15f, -0.2f}, WHITE},
          {{0.48f, -0.23f}, Color::hex("#ffb703")},
          {{0.26f, -0.3f}, engine::colors::BLACK},
          {{0.5f, 0.5f}, FACE}}},
        {"restart",
         {{{0.45f * std::cos(1.885f), 0.45f * std::sin(1.885f)}, WHITE},
          {{-0.45f, 0}, WHITE},
          {{0.45f, 0}, WHITE},
          {{0.25f, -0.27f}, WHITE},  // arrow head
          {{0, 0}, FACE}}},
        {"quit",
         {{{-0.32f, 0}, WHITE},
          {{0.32f, 0.3f}, WHITE},
          {{0, -0.5f}, WHITE},
          {{0.15f, 0.05f}, WHITE},
          {{-0.1f, -0.2f}, FACE}}},
        {"language",
         {{{-0.2f, -0.12f}, WHITE},
          {{-0.45f, 0.3f}, WHITE},
          {{0.28f, 0.16f}, TINT.lightened(0.4f)},
          {{0.42f, 0.45f}, TINT.lightened(0.4f)},
          {{0.5f, -0.4f}, FACE}}},
        {"house",
         {{{-0.3f, 0.2f}, WHITE},
          {{0, -0.3f}, Color::hex("#e05a47")},
          {{0, 0.35f}, DOOR},
          {{0, 0.7f}, FACE}}},
        {"town",
         {{{-0.42f, 0.2f}, WHITE},
          {{0, 0.3f}, WHITE.darkened(0.12f)},
          {{0.42f, 0.2f}, WHITE},
          {{0, -0.35f}, Color::hex("#ffd166")},
          {{0, 0.14f}, Color::hex("#ffd166")},
          {{0, -0.2f}, WHITE.darkened(0.12f)},
          {{-0.42f, -0.3f}, FACE}}},
        {"new",
         {{{0, 0}, WHITE}, {{0, -0.55f}, WHITE}, {{0.5f, -0.15f}, WHITE}, {{0, 0.5f}, FACE}}},
    };
    for (const KindCase& k : kinds) {
        const engine::DrawList& list = draw(k.kind);
        for (const Probe& p : k.probes)
            expect_colour(list, at(p.unit.x, p.unit.y), p.colour, k.kind);
        // The badge: a rim of the plain tint, nothing beyond it.
        expect_colour(list, c + vec2(0, r - 1.5f), TINT, std::string(k.kind) + " rim");
        // This is x = 322, two pixels past the badge's edge at 320.
        expect_colour(list, c + vec2(r + 2, 0), std::nullopt, std::string(k.kind) + " outside");
    }
}

TEST_F(IconTest, TextKindWritesTwoLettersOnTheBaseline) {
    const engine::DrawList& list = draw("text");
    const engine::DrawBatch* glyphs = nullptr;
    // Letters are the part textured from the glyph atlas, which tells their batch apart from the
    // badge's shapes.
    for (const engine::DrawBatch& b : list.batches)
        if (b.texture.kind == engine::TextureKind::Atlas) glyphs = &b;
    ASSERT_NE(glyphs, nullptr);
    // Each quad is two triangles of three indices, so two letters make 2 * 6 = 12.
    EXPECT_EQ(glyphs->index_count, 12u);  // two glyph quads
    float left = 1e9f, bottom = -1e9f, top = 1e9f;
    for (std::uint32_t i = glyphs->index_start; i < glyphs->index_start + glyphs->index_count;
         ++i) {
        // Going through the indices limits the measurement to the letters, since the vertex array
        // is shared with the badge.
        const engine::CanvasVertex& v = list.vertices[list.indices[i]];
        EXPECT_TRUE(same_colour(v.color, WHITE));
        left = std::min(left, v.position.x);
        bottom = std::max(bottom, v.position.y);
        top = std::min(top, v.position.y);
    }
    // Expected at 260 - 37.2 = 222.8. The slack of 6 px leaves room for the blank margin a glyph
    // may have on its left.
    EXPECT_NEAR(left, at(-0.62f, 0).x, 6.0f);
    // The baseline is at 160 + 21.6 = 181.6. The lowest quad edge must sit there, so neither
    // letter may reach below it.
    EXPECT_NEAR(bottom, at(0, 0.36f).y, 2.0f);
    // The capital is 1.2 r px: its cap height is most of that above the baseline.
    EXPECT_GT(at(0, 0.36f).y - top, 0.6f * r);
    expect_colour(list, at(0, 0.6f), FACE, "text badge, below the baseline");
}

TEST_F(IconTest, AnUnknownKindShowsTheBadgeAlone) {
    // "RESUME" is here because kinds are matched by exact case: it must not draw the "resume"
    // glyph.
    for (const char* kind : {"frisbee", "", "RESUME"}) {
        const engine::DrawList& list = draw(kind, Color::hex("#87cefa"));
        for (const engine::CanvasVertex& v : list.vertices) {
            // Fully transparent vertices show nothing, so their colour does not matter.
            if (v.color.a == 0) continue;
            bool badge = same_colour(v.color, Color::hex("#87cefa")) ||
                         same_colour(v.color, Color::hex("#87cefa").darkened(0.25f));
            EXPECT_TRUE(badge) << kind << ": " << v.color.to_hex();
        }
        // The centre must be bare face, where a fallback glyph such as the "resume" one would show
        // white.
        expect_colour(list, c, Color::hex("#87cefa").darkened(0.25f), kind);
        expect_colour(list, c + vec2(r - 1.5f, 0), Color::hex("#87cefa"), kind);
    }
}

TEST_F(IconTest, FlagsDrawNoBadgeBehindThem) {
    // 1.9 r by 1.3 r: fw = 114, fh = 78.
    const float fw = 1.9f * r, fh = 1.3f * r;
    // Flag units run from -0.5 to 0.5 across the width and height, with (0, 0) at the centre.
    auto flag = [&](float x, float y) { return c + vec2(x * fw, y * fh); };
    const Color RED = Color::hex("#d7263d");
    struct FlagCase {
        const char* kind;
        std::vector<std::pair<vec2, std::optional<Color>>> probes;  // in fw, fh units
    };
    // Where the wide white diagonal would poke past the top-left corner without a clip.
    vec2 diag = glm::normalize(vec2(fw, fh)), out(-diag.y, diag.x);
    // Starts at the top-left corner and steps 0.09 * 78 = 7.02 px sideways from the diagonal. That
    // gives an offset of about (-60.96, -33.21) px, or (-0.535, -0.426) in flag units: beyond the
    // left edge at -0.5, so only a clipped diagonal leaves it empty.
    vec2 past_corner = (c - vec2(fw, fh) * 0.5f + out * (0.09f * fh) - c) / vec2(fw, fh);
    // An x written as k / 1.9 * 1.3 is k flag heights turned into width units: 0.2 becomes 0.137,
    // and 0.137 * 114 = 15.6 px = 0.2 * 78. The "flag_xx" row shows that an unknown flag code gets
    // the same colours as "flag_en" at these two points.
    const FlagCase flags[] = {
        {"flag_br",
         {{{-0.45f, -0.45f}, Color::hex("#1f9d48")},
          {{-0.3f, 0}, Color::hex("#ffd23f")},
          {{0, 0.15f}, Color::hex("#25408f")},
          {{0, 0}, WHITE},
          {{0.2f / 1.9f * 1.3f, 0.04f}, WHITE}}},
        {"flag_en",
         {{{-0.25f, -0.4f}, Color::hex("#1f3a8a")},
          {{0, 0}, RED},
          {{-0.35f, -0.35f}, RED},
          {{0.35f, -0.35f}, RED},
          {{-0.4f, 0.12f}, WHITE},
          {{0.12f / 1.9f * 1.3f, 0.3f}, WHITE},
          {past_corner, std::nullopt}}},
        {"flag_xx", {{{0, 0}, RED}, {{-0.25f, -0.4f}, Color::hex("#1f3a8a")}}},
    };
    for (const FlagCase& f : flags) {
        const engine::DrawList& list = draw(f.kind);
        for (const auto& [unit, colour] : f.probes)
            expect_colour(list, flag(unit.x, unit.y), colour, f.kind);
        // Above and below the flag the badge would show: nothing is there.
        expect_colour(list, at(0, 0.85f), std::nullopt, std::string(f.kind) + " below");
        // At 0.85 r the point is 51 px from the centre: past the flag's edge at 39, yet within a
        // badge's radius of 60.
        expect_colour(list, at(0, -0.85f), std::nullopt, std::string(f.kind) + " above");
        // Looks at every vertex, so a badge hidden entirely behind the flag would be found too.
        // The Brazilian yellow #ffd23f does not trip this: its blue differs from the tint's by
        // 39/255, about 0.15, against a tolerance of 0.002.
        for (const engine::CanvasVertex& v : list.vertices)
            EXPECT_FALSE(same_colour(v.color, TINT) || same_colour(v.color, FACE)) << f.kind;
    }
}
