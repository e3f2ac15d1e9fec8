/*
 * Paints the whole title scene from two inputs, the canvas size and the seconds in t_, and
 * remembers nothing else between frames. process adds dt through set_time, which queues a redraw;
 * draw then calls one free function per layer from back to front, so a later layer covers an
 * earlier one. Places are mostly fractions of width and height, while the shapes keep their size
 * in px. A helper that sets a transform puts the default back before it returns, and the helpers
 * after it rely on that.
 */
#include "game/ui/title_backdrop.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/ui/canvas.h"

namespace grivvy {

namespace {

using engine::Canvas;
using engine::Color;
using engine::Rect2;
using engine::Transform2D;
using glm::vec2;

const Color SKY_TOP = Color::hex("#6cc3f5"), SKY_LOW = Color::hex("#ffe6b0");
const Color HALO{1.0f, 0.93f, 0.6f, 1.0f};
const Color SUN = Color::hex("#ffe27a");
const Color CLOUD = engine::colors::WHITE.with_alpha(0.92f);
const Color FAR_HILL = Color::hex("#9bd46e"), NEAR_HILL = Color::hex("#6dbf4f");
const Color PICKET = Color::hex("#fff4e0");
const Color LAWN = Color::hex("#5aae43");
const std::array<Color, 3> FLOWERS{Color::hex("#ffe14d"), Color::hex("#ff8fc8"),
                                   engine::colors::WHITE};
const Color SHADE = engine::colors::BLACK.with_alpha(0.14f);
const Color BALL = Color::hex("#e8463c");
const Color GLINT = engine::colors::WHITE.with_alpha(0.45f);
const Color RIM = Color::hex("#fff0c2");
const Color NOSE = Color::hex("#3a2a24"), TONGUE = Color::hex("#ff7aa0");
const Color EYE = Color::hex("#2a1d1a");
const Color EYE_GLINT = engine::colors::WHITE.with_alpha(0.8f);

struct Pup {
    vec2 feet;
    // Px per figure unit; the pup's shapes are laid out in these units, with the feet at the
    // origin.
    float scale;
    Color coat;
    // Radians, added to both the hop and the tail wag, so pups with different phases move out of
    // step.
    float phase;
    float facing;  // 1 right, -1 left
    // Radians per second inside |sin|, so one hop lasts pi / hop_rate: about 0.98 s at 3.2.
    float hop_rate;
};

// Eases from 0 at lo to 1 at hi, flat at both ends. hi must differ from lo, as their difference is
// the divisor. With lo 0, hi 0.25 and x 0.125, u is 0.5 and the result 0.5.
float smoothstep(float lo, float hi, float x) {
    const float u = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return 3.0f * u * u - 2.0f * u * u * u;
}

float frac(float x) { return x - std::floor(x); }

/// A disc flattened to `squash` of its height.
void ellipse(Canvas& c, vec2 at, float radius, float squash, Color color) {
    // The disc is drawn at the origin and moved afterwards, so the squash works about its own
    // centre and does not shift it up the screen.
    c.set_transform(Transform2D::translation(at) * Transform2D::scaling({1.0f, squash}));
    c.draw_circle({0.0f, 0.0f}, radius, color, true, 1.0f, true);
    c.set_transform({});
}

/// The polygon under y(x) sampled every 40 px, closed along the bottom edge.
template <class Curve>
void hill(Canvas& c, float w, float h, Color color, Curve y) {
    // The samples start left of the screen and the last one lies past w, so neither side of the
    // polygon shows. At w = 1920 they run from -10 to 1950.
    std::vector<vec2> pts;
    for (float x = -10.0f; x <= w + 40.0f; x += 40.0f) pts.push_back({x, y(x)});
    pts.push_back({w + 40.0f, h});
    pts.push_back({-10.0f, h});
    c.draw_polygon(pts, color);
}

void sky(Canvas& c, float w, float h) {
    // Corners and colours pair up by index: top left, top right, bottom right, bottom left. The
    // gradient ends in SKY_LOW, the colour of the plain strip below, so the two meet without an
    // edge.
    const std::array<vec2, 4> quad{vec2(0, 0), vec2(w, 0), vec2(w, 0.72f * h), vec2(0, 0.72f * h)};
    const std::array<Color, 4> colors{SKY_TOP, SKY_TOP, SKY_LOW, SKY_LOW};
    c.draw_polygon(quad, colors);
    c.draw_rect(Rect2(vec2(0, 0.72f * h), vec2(w, 0.28f * h)), SKY_LOW);
}

void sun(Canvas& c, float w, float h) {
    const vec2 at(0.84f * w, 0.2f * h);
    // Largest first: the translucent discs pile up towards the centre, so the glow strengthens in
    // steps until the opaque sun covers the middle.
    const float radii[] = {150, 122, 94, 66}, alphas[] = {0.12f, 0.22f, 0.32f, 0.42f};
    for (int i = 0; i < 4; ++i) c.draw_circle(at, radii[i], HALO.with_alpha(alphas[i]), true);
    c.draw_circle(at, 62.0f, SUN, true, 1.0f, true);
}

void clouds(Canvas& c, float w, float h, float t) {
    for (int i = 0; i < 4; ++i) {
        // Each cloud has its own speed, 10 to 19 px/s, and wraps from w + 180 to -180. The widest,
        // at s = 1.3, reaches about 120 px from its centre, so the jump happens off screen.
        const float x = std::fmod(470.0f * i + (10.0f + 3.0f * i) * t, w + 360.0f) - 180.0f;
        const float y = (0.12f + 0.08f * (i % 2)) * h;
        const float s = 0.8f + 0.25f * (i % 3);
        const vec2 at(x, y);
        c.draw_circle(at, 46 * s, CLOUD, true, 1.0f, true);
        c.draw_circle(at + vec2(-52, 14) * s, 34 * s, CLOUD, true, 1.0f, true);
        c.draw_circle(at + vec2(54, 12) * s, 38 * s, CLOUD, true, 1.0f, true);
        c.draw_rect(Rect2(at + vec2(-80, 12) * s, vec2(170, 36) * s), CLOUD);
    }
}

void fence(Canvas& c, float w, float h) {
    for (float x = -20.0f; x < w + 40.0f; x += 54.0f) {
        // The pickets follow the far hill's wave with the same frequency and phase but half its
        // swing, 23 px against 46, so the fence bends along with the hill.
        const float px = x + 14.0f;
        const float base = 0.6f * h + 23.0f * std::sin(0.004f * px);
        c.draw_rect(Rect2(vec2(px - 7.0f, base - 46.0f), vec2(14.0f, 50.0f)), PICKET);
        c.draw_circle({px, base - 46.0f}, 7.0f, PICKET, true, 1.0f, true);
    }
}

void flowers(Canvas& c, float w, float h) {
    for (int i = 0; i < 26; ++i) {
        // Place and colour come from the index alone, so the flowers stay put from frame to frame.
        // The multiples scatter them: at w = 1920, flower 10 lands at 1970 - 1920 = 50 px. The
        // heights fall between 0.76 h and 0.96 h.
        const float x = std::fmod(197.0f * i, w);
        const float y = (0.76f + 0.2f * frac(0.37f * i)) * h;
        c.draw_circle({x, y}, 6.0f, FLOWERS[size_t(i) % FLOWERS.size()], true, 1.0f, true);
    }
}

void pup(Canvas& c, const Pup& p, float t) {
    // Height of the hop, 0 on the ground and 1 at the top. The absolute value turns each half wave
    // into a hop, with a sharp bounce at the ground.
    const float k = std::abs(std::sin(p.hop_rate * t + p.phase));
    const float s = p.scale;
    // Squash near the ground: 1.14 at k = 0, easing to 1 by k = 0.25. The width is multiplied by q
    // and the height divided by it, so a landing pup gets wider and flatter while its area stays
    // the same.
    const float q = 1.0f + 0.14f * (1.0f - smoothstep(0.0f, 0.25f, k));
    // The shadow stays at the feet's ground point and shrinks as the pup rises, from 77 to 56 px
    // at scale 1.
    ellipse(c, p.feet, 70.0f * s * (1.1f - 0.3f * k), 0.28f, SHADE);

    // Figure units from here: origin at the raised feet, y down, facing right.
    const Transform2D fig = Transform2D::translation(p.feet - vec2(0.0f, 70.0f * k * s)) *
                            Transform2D::scaling({p.facing * s * q, s / q});
    // A facing of -1 makes the x scale negative, which mirrors everything drawn in this frame
    // about the feet, glints and rim light included.
    c.set_transform(fig);
    const Color coat = p.coat, dark = p.coat.darkened(0.3f), light = p.coat.lightened(0.35f);
    // The tail wags.
    const float a = 0.6f * std::sin(16.0f * t + p.phase);
    // At a = 0 the tail tip stands 30 units straight above (-78, -70); a swings it up to 0.6 rad
    // to either side.
    const vec2 tip = vec2(-78, -70) + 30.0f * vec2(std::sin(a), -std::cos(a));
    c.draw_line({-62, -52}, tip, coat, 16.0f, true);
    c.draw_circle(tip, 9.0f, coat, true, 1.0f, true);
    // Legs: the rear pair darker.
    for (float x : {-42.0f, -18.0f, 22.0f, 46.0f}) {
        const Color leg = x < 0.0f ? dark : coat;
        c.draw_rect(Rect2(vec2(x - 10.0f, -30.0f), vec2(20.0f, 30.0f)), leg);
        c.draw_circle({x, -2.0f}, 11.0f, leg, true, 1.0f, true);
    }
    // Body, back stripe and belly.
    c.draw_rect(Rect2(vec2(-56, -86), vec2(112, 62)), coat);
    // The radius is half the body's 62-unit height and the centre lies at mid height, -86 + 31 =
    // -55, so the discs round off both ends flush.
    c.draw_circle({-56, -55}, 31.0f, coat, true, 1.0f, true);
    c.draw_circle({56, -55}, 31.0f, coat, true, 1.0f, true);
    c.draw_rect(Rect2(vec2(-40, -86), vec2(96, 9)), coat.lightened(0.18f));
    c.draw_circle({30, -40}, 22.0f, light, true, 1.0f, true);
    // Head with its rim light.
    const vec2 head(66, -118);
    c.draw_circle(head, 50.0f, coat, true, 1.0f, true);
    // With y pointing down, negative angles lie above the centre: the light runs from just left of
    // the top round to the upper right, inside the head's 50-unit edge.
    c.draw_arc(head, 46.0f, -1.7f, -0.3f, 16, RIM, 5.0f, true);
    // The ear flops with the hop, in its own frame.
    c.set_transform(fig * Transform2D::translation({34, -140}) *
                    Transform2D::rotation(-0.5f + 0.4f * (k - 0.5f)));
    // The ear hangs from its pivot, the origin of this frame. Its angle goes from -0.7 rad on the
    // ground to -0.3 rad at the top of the hop.
    c.draw_rect(Rect2(vec2(-20, 0), vec2(40, 26)), dark);
    c.draw_circle({0, 26}, 20.0f, dark, true, 1.0f, true);
    // Back to the figure's frame, or the face would turn with the ear.
    c.set_transform(fig);
    // Face: muzzle, nose, mouth, tongue, eyes with glints.
    c.draw_circle(head + vec2(32, 18), 24.0f, light, true, 1.0f, true);
    c.draw_circle(head + vec2(50, 8), 9.0f, NOSE, true, 1.0f, true);
    c.draw_arc(head + vec2(36, 26), 10.0f, 0.3f, 2.6f, 12, NOSE, 3.0f, true);
    c.draw_circle(head + vec2(40, 38), 5.0f, TONGUE, true, 1.0f, true);
    for (vec2 eye : {head + vec2(-2, -6), head + vec2(25, -10)}) {
        c.draw_circle(eye, 15.0f, EYE, true, 1.0f, true);
        c.draw_circle(eye + vec2(-5, -6), 5.5f, engine::colors::WHITE, true, 1.0f, true);
        c.draw_circle(eye + vec2(5, 5), 2.5f, EYE_GLINT, true, 1.0f, true);
    }
    c.set_transform({});
}

void ball(Canvas& c, float w, float h, float t) {
    const float b = 120.0f * std::abs(std::sin(3.6f * t + 2.2f));
    const vec2 ground(0.77f * w, 0.88f * h);
    ellipse(c, ground, 22.0f, 0.3f, SHADE);
    // The centre sits one radius above the ground plus the bounce, so the ball just touches the
    // ground when b is 0.
    c.draw_circle(ground - vec2(0.0f, 22.0f + b), 22.0f, BALL, true, 1.0f, true);
    // The glint keeps 8 px right of and above the ball's centre: -30 - b is -(22 + b) - 8.
    c.draw_circle(ground + vec2(8.0f, -30.0f - b), 7.0f, GLINT, true, 1.0f, true);
}

}  // namespace

TitleBackdrop::TitleBackdrop() : Control("Backdrop") {
    set_anchors_preset(engine::LayoutPreset::FullRect);
    set_mouse_filter(engine::MouseFilter::Ignore);
}

void TitleBackdrop::set_time(double seconds) {
    // Sets an absolute time. Every motion is computed from it afresh, so the clock may jump
    // without leaving anything to catch up.
    t_ = seconds;
    queue_redraw();
}

void TitleBackdrop::process(double dt) { set_time(t_ + dt); }

void TitleBackdrop::draw(engine::Canvas& c) {
    // The clock adds up in double and is narrowed only here, so small frame steps are not lost as
    // it grows.
    const float w = size().x, h = size().y, t = static_cast<float>(t_);
    sky(c, w, h);
    sun(c, w, h);
    clouds(c, w, h, t);
    hill(c, w, h, FAR_HILL, [h](float x) { return 0.58f * h + 46.0f * std::sin(0.004f * x); });
    fence(c, w, h);
    hill(c, w, h, NEAR_HILL,
         [h](float x) { return 0.7f * h + 30.0f * std::sin(0.006f * x + 1.7f); });
    c.draw_rect(Rect2(vec2(0.0f, 0.82f * h), vec2(w, 0.18f * h)), LAWN);
    flowers(c, w, h);
    // The running pup follows the near hill's crest.
    const float run_x = std::fmod(70.0f * t, w + 300.0f) - 150.0f;
    // The feet use the near hill's frequency and phase at half its swing. run_x goes from -150 to
    // w + 150 at 70 px/s, so the pup wraps out of sight; at w = 1920 a lap takes about 32 s.
    pup(c,
        {{run_x, 0.66f * h + 15.0f * std::sin(0.006f * run_x + 1.7f)},
         0.45f,
         Color::hex("#5a4a42"),
         0.4f,
         1.0f,
         8.0f},
        t);
    // The two large pups stand near the sides and face inwards; different rates and phases keep
    // their hops apart.
    pup(c, {{0.13f * w, 0.86f * h}, 1.15f, Color::hex("#c8874e"), 0.0f, 1.0f, 3.2f}, t);
    pup(c, {{0.87f * w, 0.87f * h}, 1.0f, Color::hex("#f1e3c8"), 1.3f, -1.0f, 3.6f}, t);
    ball(c, w, h, t);
}

}  // namespace grivvy
