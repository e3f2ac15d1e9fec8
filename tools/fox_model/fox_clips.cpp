// The fox's clips: "Survey" (it looks about, the tail sways, an ear flicks), "Walk" (a trot:
// diagonal legs together) and "Gallop" (a bound: front legs, then back legs, the spine
// flexing). Walk and Gallop last as long and start in step, so blending them keeps the feet
// in time.
#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <numbers>

#include "fox_model.h"

namespace fox {

namespace {

using glm::vec3;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float STRIDE = 0.5f;  // s, one cycle of the walk and of the gallop
constexpr float SURVEY = 3.0f;  // s

glm::vec4 turn(float yaw, float pitch, float roll = 0.0f) {
    glm::quat q = glm::angleAxis(yaw, vec3(0, 1, 0)) * glm::angleAxis(pitch, vec3(1, 0, 0)) *
                  glm::angleAxis(roll, vec3(0, 0, 1));
    return {q.x, q.y, q.z, q.w};
}

// The step from a bone's parent to it: its rest translation.
vec3 rest(int b) {
    const Bone& bone = bones()[size_t(b)];
    return bone.parent >= 0 ? bone.head - bones()[size_t(bone.parent)].head : bone.head;
}

// A looping track sampled at `keys` + 1 even steps (the last equals the first).
Track sampled(const char* bone_name, Track::Path path, float length, int keys,
              const std::function<glm::vec4(float phase)>& at) {
    Track t;
    t.bone = bone(bone_name);
    t.path = path;
    for (int i = 0; i <= keys; ++i) {
        float time = length * float(i) / float(keys);
        t.times.push_back(time);
        t.values.push_back(at(2.0f * PI * float(i % keys) / float(keys)));
    }
    return t;
}

Track rot(const char* b, float length, const std::function<glm::vec4(float)>& at) {
    return sampled(b, Track::Path::Rotation, length, 16, at);
}

Track lift(const char* b, float length, const std::function<float(float)>& dy) {
    const vec3 r = rest(bone(b));
    return sampled(b, Track::Path::Translation, length, 16,
                   [&](float p) { return glm::vec4(r + vec3(0, dy(p), 0), 0.0f); });
}

// One leg's swing: the upper bone swings fore and aft, the lower one folds while the leg
// comes forward. `back` legs fold the other way.
void leg(Clip& c, const char* upper, const char* lower, float phase, float swing, float fold,
         bool back) {
    c.tracks.push_back(
        rot(upper, c.length, [=](float p) { return turn(0, -swing * std::sin(p + phase)); }));
    c.tracks.push_back(rot(lower, c.length, [=](float p) {
        float bend = fold * std::max(0.0f, std::cos(p + phase));
        return turn(0, back ? -bend : bend);
    }));
}

Clip survey() {
    Clip c{"Survey", SURVEY, {}};
    c.tracks.push_back(
        rot("Neck", c.length, [](float p) { return turn(0.45f * std::sin(p), 0.0f); }));
    c.tracks.push_back(
        rot("Head", c.length, [](float p) { return turn(0.0f, 0.12f * std::sin(2.0f * p)); }));
    c.tracks.push_back(
        lift("Chest", c.length, [](float p) { return 0.004f * std::sin(2.0f * p); }));
    c.tracks.push_back(
        rot("Tail1", c.length, [](float p) { return turn(0.3f * std::sin(p), 0.1f); }));
    c.tracks.push_back(
        rot("Tail2", c.length, [](float p) { return turn(0.2f * std::sin(p - 0.6f), 0.0f); }));
    // The left ear flicks: held keys, no easing.
    Track ear;
    ear.bone = bone("EarL");
    ear.path = Track::Path::Rotation;
    ear.step = true;
    ear.times = {0.0f, 1.2f, 1.45f, SURVEY};
    ear.values = {turn(0, 0), turn(0, 0, 0.45f), turn(0, 0), turn(0, 0)};
    c.tracks.push_back(ear);
    return c;
}

Clip walk() {
    Clip c{"Walk", STRIDE, {}};
    // A trot: front left with back right, front right with back left.
    leg(c, "UpperArmL", "ForearmL", 0.0f, 0.42f, 0.6f, false);
    leg(c, "UpperArmR", "ForearmR", PI, 0.42f, 0.6f, false);
    leg(c, "ThighL", "ShinL", PI, 0.38f, 0.5f, true);
    leg(c, "ThighR", "ShinR", 0.0f, 0.38f, 0.5f, true);
    c.tracks.push_back(lift("Hips", c.length, [](float p) { return 0.012f * std::cos(2.0f * p); }));
    c.tracks.push_back(
        rot("Head", c.length, [](float p) { return turn(0, 0.05f * std::sin(2.0f * p)); }));
    c.tracks.push_back(
        rot("Tail1", c.length, [](float p) { return turn(0.15f * std::sin(p), 0.2f); }));
    return c;
}

Clip gallop() {
    Clip c{"Gallop", STRIDE, {}};
    // A bound: the front pair lands just apart, then the back pair.
    leg(c, "UpperArmL", "ForearmL", 0.0f, 0.85f, 1.0f, false);
    leg(c, "UpperArmR", "ForearmR", 0.35f, 0.85f, 1.0f, false);
    leg(c, "ThighL", "ShinL", PI, 0.8f, 0.9f, true);
    leg(c, "ThighR", "ShinR", PI + 0.35f, 0.8f, 0.9f, true);
    // The spine flexes and stretches; the body rises and falls once a stride.
    c.tracks.push_back(rot("Hips", c.length, [](float p) { return turn(0, 0.14f * std::sin(p)); }));
    c.tracks.push_back(
        rot("Chest", c.length, [](float p) { return turn(0, -0.16f * std::sin(p)); }));
    c.tracks.push_back(lift("Hips", c.length, [](float p) { return 0.035f * std::sin(p + 0.5f); }));
    c.tracks.push_back(
        rot("Head", c.length, [](float p) { return turn(0, 0.12f * std::sin(p + PI)); }));
    c.tracks.push_back(
        rot("Tail1", c.length, [](float p) { return turn(0.05f * std::sin(p), 0.45f); }));
    c.tracks.push_back(
        rot("Tail2", c.length, [](float p) { return turn(0, 0.1f * std::sin(p - 1.0f)); }));
    return c;
}

}  // namespace

std::vector<Clip> build_clips() { return {survey(), walk(), gallop()}; }

}  // namespace fox
