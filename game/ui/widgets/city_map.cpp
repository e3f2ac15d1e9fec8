/*
 * Prepares a town's outline once as triangles and lines in world metres, then draws the part
 * around the pet anew each frame. setup() reads the outline and hands it to load(), which drops
 * shapes that can't be drawn, stores bounds for the rest and clears `inert`; until then process()
 * and draw() return at once. Each draw() takes one centre and passes it to the helpers that place
 * things in the world, so their layers line up. Those helpers turn metres into pixels with
 * to_map(), and the calls run from back to front, ending with the compass and the border.
 */
#include "game/ui/widgets/city_map.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/canvas.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/plugin.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

using engine::Color;
using engine::Rect2;
using glm::vec2;

const Color BACKGROUND{0.08f, 0.2f, 0.1f, 0.82f};
const Color PARK = Color::hex("#6fae55");
const Color WATER = Color::hex("#4a90d9");
const Color ROAD = Color::hex("#d9d4c7");
const Color ROOF = Color::hex("#e05a44");
const Color HOUSE = Color::hex("#fff1d6");
const Color ARROW = Color::hex("#ff6b5a");
const Color BORDER{1.0f, 1.0f, 1.0f, 0.5f};
const Color COMPASS_DISC{0.0f, 0.0f, 0.0f, 0.45f};

constexpr vec2 COMPASS_AT{20.0f, 20.0f};
constexpr float COMPASS_RADIUS = 13.0f, NEEDLE = 18.0f, ARROW_AT = 11.0f, ARROW_BACK = 5.0f;
constexpr float ARROW_SPREAD = 2.5f;  // rad
constexpr float LETTER_AT = 14.0f;    // px toward north
constexpr int LETTER_SIZE = 9, LETTER_OUTLINE = 2;
constexpr float FACING = 9.0f, FACING_WIDTH = 3.0f, DOT_RIM = 5.5f, DOT = 4.0f;
constexpr float BORDER_WIDTH = 2.0f;

// Needs at least one point, as it starts from the first; the callers here check the size
// beforehand.
Rect2 bounds_of(const std::vector<vec2>& pts) {
    vec2 lo = pts.front(), hi = pts.front();
    for (vec2 p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi - lo};
}

// Rectangles that only touch count as overlapping, so bounds without width or height aren't lost.
bool overlaps(const Rect2& a, const Rect2& b) {
    return a.position.x <= b.end().x && b.position.x <= a.end().x && a.position.y <= b.end().y &&
           b.position.y <= a.end().y;
}

void keep_areas(const std::vector<town_map::Points>& from, std::vector<CityMap::Area>& into) {
    for (const town_map::Points& pts : from) {
        if (pts.size() < 3) continue;
        std::vector<int> tris = engine::geometry2d::triangulate_polygon(pts);
        if (tris.empty()) continue;  // degenerate or crossing itself: not drawn
        CityMap::Area a{pts, {}, bounds_of(pts)};
        // Copied element by element because the triangulation gives int indices while an Area
        // keeps unsigned 32-bit ones.
        a.tris.assign(tris.begin(), tris.end());
        into.push_back(std::move(a));
    }
}

}  // namespace

CityMap::CityMap() : engine::Control("CityMap") {
    set_mouse_filter(engine::MouseFilter::Ignore);
    hide();
}

void CityMap::setup(HudHost& hud) {
    hud_ = &hud;
    // The offset runs up from the bottom edge to the map's top: 440 px up with a height of 220
    // leaves 220 px free below the map.
    HudHost::_pin(*this, 0.0f, 1.0f, LEFT, -ABOVE_BOTTOM, SIZE, SIZE);
    const Game* game = Game::get();
    if (!game || game->map_id.empty()) return;  // the backyard: never shown
    std::optional<town_map::Outline> outline = town_map::read_outline(game->map_id);
    if (!outline) return;  // no manifest: never shown
    load(*outline);
}

void CityMap::load(const town_map::Outline& outline) {
    north = outline.north;
    // Emptied first, so that loading another outline replaces the old town instead of adding to
    // it.
    parks.clear();
    water.clear();
    roads.clear();
    keep_areas(outline.parks, parks);
    keep_areas(outline.water, water);
    for (const town_map::Road& r : outline.roads) {
        if (r.pts.size() < 2) continue;
        // Half the width is added so a road still counts when only its edge reaches into the view:
        // an 8 m road whose centre line runs 3 m outside shows a 1 m strip.
        roads.push_back({r.pts, r.w, bounds_of(r.pts).grown(r.w / 2)});
    }
    inert = false;
    show();
}

vec2 CityMap::centre() const {
    const PetPawn* pet = hud_ ? hud_->pawn.get() : nullptr;
    if (!pet) return vec2(0.0f);
    const glm::vec3 p = pet->global_position();
    return {p.x, p.z};
}

// SCALE is 110 / 260, about 0.42 px a metre. A point 130 m along x from the centre shows at 55 +
// 110 = 165 px, and one 260 m away lies right on the edge at 220.
vec2 CityMap::to_map(vec2 world, vec2 centre) { return (world - centre) * SCALE + vec2(SIZE / 2); }

// Each axis is clamped by itself. A house 300 m away along x would show at about 237 px and is
// held at 210 with an inset of 10, so far things stay on the border as a hint of where they lie.
vec2 CityMap::inside(vec2 p, float inset) { return glm::clamp(p, vec2(inset), vec2(SIZE - inset)); }

void CityMap::process(double) {
    if (inert) return;
    queue_redraw();  // the pets move: drawn again every frame
}

void CityMap::draw(engine::Canvas& canvas) {
    if (inert) return;
    const vec2 c = centre();
    // The world square the view shows; a feature outside it is passed over.
    const Rect2 view(c - vec2(VIEW_RADIUS), vec2(2 * VIEW_RADIUS));
    // Areas and roads that reach past the view are not cut to it, so the clip keeps them inside
    // the square. It must be popped before draw() ends.
    canvas.push_clip_rect(Rect2(0.0f, 0.0f, SIZE, SIZE));
    canvas.draw_rect(Rect2(0.0f, 0.0f, SIZE, SIZE), BACKGROUND);
    draw_areas(canvas, parks, PARK, c, view);
    draw_areas(canvas, water, WATER, c, view);
    draw_roads(canvas, c, view);
    draw_home(canvas, c);
    draw_pets(canvas, c);
    draw_compass(canvas);
    canvas.draw_rect(Rect2(0.0f, 0.0f, SIZE, SIZE), BORDER, false, BORDER_WIDTH);
    canvas.pop_clip();
}

void CityMap::draw_areas(engine::Canvas& canvas, const std::vector<Area>& areas, Color color,
                         vec2 c, const Rect2& view) const {
    std::vector<engine::CanvasVertex> verts;
    for (const Area& a : areas) {
        if (!overlaps(a.bounds, view)) continue;
        verts.clear();
        // One vertex for each point, in the same order, because the stored triangles index into
        // `pts`.
        for (vec2 p : a.pts) verts.push_back({to_map(p, c), {}, color});
        canvas.add_triangles(engine::BatchTexture::none(), verts, a.tris);
    }
}

void CityMap::draw_roads(engine::Canvas& canvas, vec2 c, const Rect2& view) const {
    std::vector<vec2> pts;
    for (const Line& r : roads) {
        if (!overlaps(r.bounds, view)) continue;
        pts.clear();
        for (vec2 p : r.pts) pts.push_back(to_map(p, c));
        // Narrow roads are held at 1 px: a 2 m road would be about 0.85 px wide, while an 8 m one
        // gets 3.4.
        canvas.draw_polyline(pts, ROAD, std::max(1.0f, r.w * SCALE));
    }
}

void CityMap::draw_home(engine::Canvas& canvas, vec2 c) const {
    // The house marks the world's origin. Its shape reaches at most 9 px from this point, so the
    // inset of 10 keeps it whole at the border.
    const vec2 at = inside(to_map(vec2(0.0f), c), HOME_INSET);
    canvas.draw_rect(Rect2(at + vec2(-6.0f, -2.0f), vec2(12.0f, 9.0f)), HOUSE);
    const vec2 roof[3] = {at + vec2(0.0f, -9.0f), at + vec2(8.0f, -2.0f), at + vec2(-8.0f, -2.0f)};
    canvas.draw_polygon(roof, ROOF);
}

void CityMap::draw_pets(engine::Canvas& canvas, vec2 c) const {
    std::vector<const PetPawn*> pets;
    if (const Backyard* w = hud_ ? hud_->world() : nullptr)
        for (const engine::Ref<PetPawn>& p : w->pawns)
            if (p) pets.push_back(p.get());
    // Falls back to the HUD's own pet when the world is absent or lists none.
    if (pets.empty() && hud_ && hud_->pawn) pets.push_back(hud_->pawn.get());
    for (const PetPawn* pet : pets) {
        const glm::vec3 p = pet->global_position();
        const vec2 at = inside(to_map({p.x, p.z}, c), PET_INSET);
        const glm::vec3 f = pet->forward();
        const vec2 facing(f.x, f.z);
        // A pet facing straight up or down has almost no direction on the ground, and normalizing
        // a zero vector would give NaN. The line goes under the dot, which leaves 3.5 px of it
        // showing beyond the rim.
        if (glm::length(facing) > 1e-4f)
            canvas.draw_line(at, at + glm::normalize(facing) * FACING, engine::colors::BLACK,
                             FACING_WIDTH);
        canvas.draw_circle(at, DOT_RIM, engine::colors::BLACK, true, 1.0f, true);
        canvas.draw_circle(at, DOT, HudHost::player_color(pet->player_index), true, 1.0f, true);
    }
}

void CityMap::draw_compass(engine::Canvas& canvas) const {
    // The map isn't rotated, so world (x, z) serves directly as screen (x, y): north (0, -1)
    // points up.
    const vec2 n = north;
    canvas.draw_circle(COMPASS_AT, COMPASS_RADIUS, COMPASS_DISC, true, 1.0f, true);
    canvas.draw_line(COMPASS_AT - n * (NEEDLE / 2), COMPASS_AT + n * (NEEDLE / 2),
                     engine::colors::WHITE, 1.5f);
    const vec2 tip = COMPASS_AT + n * ARROW_AT;
    const float a = std::atan2(n.y, n.x);
    // The back corners lie 2.5 rad, about 143 degrees, to either side of north. With north up, the
    // tip is at (20, 9) and they fall near (23, 13) and (17, 13).
    const vec2 head[3] = {
        tip, tip + ARROW_BACK * vec2(std::cos(a + ARROW_SPREAD), std::sin(a + ARROW_SPREAD)),
        tip + ARROW_BACK * vec2(std::cos(a - ARROW_SPREAD), std::sin(a - ARROW_SPREAD))};
    canvas.draw_polygon(head, ARROW);
    // The letter centred on its point, 14 px toward north.
    const std::string letter = tr("N");
    const vec2 at = COMPASS_AT + n * LETTER_AT;
    const engine::FontMetrics m =
        engine::FontLibrary::shared().metrics(engine::Font::Bold, LETTER_SIZE);
    const float width = 2.0f * LETTER_SIZE;
    // Text is placed by its baseline. Shifting it down by half of ascent minus descent puts the
    // middle of the letter's line on the point.
    const vec2 baseline(at.x - width / 2, at.y + (m.ascent - m.descent) / 2);
    canvas.draw_string_outline(engine::Font::Bold, baseline, letter, LETTER_SIZE, LETTER_OUTLINE,
                               {0.0f, 0.0f, 0.0f, 0.85f}, engine::HAlign::Center, width);
    canvas.draw_string(engine::Font::Bold, baseline, letter, LETTER_SIZE, engine::colors::WHITE,
                       engine::HAlign::Center, width);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::CityMap);
