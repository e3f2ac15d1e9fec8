// Nodes, skins with their skeletons, and animation clips.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <set>

#include "engine/io/format.h"
#include "engine/model/internal/gltf_reader.h"
#include "engine/scene/transform.h"

namespace engine::model_detail {

namespace {

// Turns the nodes, skins and animations of a parsed glTF model into the engine's nodes, skeletons
// and clips. The node step fills parent_, names_, joint_skin_ and made_, which the skin and clip
// steps then index by glTF node number, so it has to come before them. Joints become bones, other
// nodes reached from the scene become entries of out.nodes, and clips address both by their name
// in names_. The first check that fails stores its reason through fail() and ends the chain,
// leaving `out` partly filled.
constexpr size_t MAX_NAME = 64;

// The separate parts in which nodes and bones are stored. The defaults are the identity, so a part
// the file leaves out has no effect.
struct Trs {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
};

// Column 3 of the matrix is the translation; the upper 3x3 block holds rotation and scale
// together, and the basis helpers take them apart.
Trs decompose(const glm::mat4& m) {
    Trs t;
    t.position = glm::vec3(m[3]);
    glm::mat3 b(m);
    t.scale = basis::scale_of(b);
    t.rotation = basis::to_quat(b);
    return t;
}

// Scale acts first, then rotation, then translation: with scale 2, no rotation and position (1, 0,
// 0), the point (1, 0, 0) goes to (3, 0, 0).
glm::mat4 compose(const Trs& t) {
    return glm::translate(glm::mat4(1.0f), t.position) * glm::mat4_cast(t.rotation) *
           glm::scale(glm::mat4(1.0f), t.scale);
}

// True for an empty vector, so a transform part that the file leaves out passes.
bool all_finite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// A node name that names exactly one node: printable, no path separators, not too long.
std::string clean_name(const std::string& raw, const std::string& fallback) {
    std::string s;
    for (char c : raw) {
        // The limit counts bytes of the cleaned name. A suffix that a caller adds later comes on
        // top of it.
        if (s.size() >= MAX_NAME) break;
        // Where char is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test;
        // as unsigned they are kept, so UTF-8 text is not turned into underscores.
        auto u = static_cast<unsigned char>(c);
        s += u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '%' || c == '@' || u == 0x7f
                 ? '_'
                 : c;
    }
    // Characters are replaced, not dropped, so the fallback is used just when `raw` is empty:
    // "a/b" gives "a_b" and "/" gives "_". Two names can come out equal, which the callers settle
    // with a suffix.
    return s.empty() ? fallback : s;
}

}  // namespace

// A full matrix takes precedence over the separate parts. The size tests rely on read_node_tree
// having refused parts of a wrong length.
glm::mat4 GltfReader::local_matrix(int node) const {
    const tinygltf::Node& n = g.nodes[size_t(node)];
    if (n.matrix.size() == 16) return glm::make_mat4(n.matrix.data());
    Trs t;
    if (n.translation.size() == 3)
        t.position = {n.translation[0], n.translation[1], n.translation[2]};
    if (n.rotation.size() == 4) {
        // glTF stores a quaternion as x, y, z, w, while this constructor takes w first.
        glm::quat q(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]),
                    float(n.rotation[2]));
        // Dividing by a length near zero would give infinities or NaN, so such a rotation becomes
        // the identity.
        float len = glm::length(q);
        t.rotation = len > 1e-6f ? q / len : glm::quat(1, 0, 0, 0);
    }
    if (n.scale.size() == 3) t.scale = {n.scale[0], n.scale[1], n.scale[2]};
    return compose(t);
}

// The node's transform relative to the model's root, built from parent_; it needs read_node_tree
// to have filled that array.
glm::mat4 GltfReader::model_matrix(int node) const {
    // Parents were checked free of cycles.
    glm::mat4 m = local_matrix(node);
    // Each ancestor is multiplied on the left, so for C under B under A the result is A * B * C.
    for (int p = parent_[size_t(node)]; p >= 0; p = parent_[size_t(p)]) m = local_matrix(p) * m;
    return m;
}

bool GltfReader::read_node_tree() {
    const size_t n = g.nodes.size();
    if (n > size_t(limits.max_nodes))
        return fail(format("%d nodes (at most %d)", {n, limits.max_nodes}));
    if (g.skins.size() > size_t(limits.max_skins))
        return fail(format("%d skins (at most %d)", {g.skins.size(), limits.max_skins}));

    // Each node has one parent at most, and no node is its own ancestor.
    parent_.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const tinygltf::Node& node = g.nodes[i];
        for (int c : node.children) {
            if (c < 0 || size_t(c) >= n) return fail(format("node %d has a missing child", {i}));
            // A parent already set means that another node, or an earlier entry of the same list,
            // claimed this child. A node that lists itself is refused here with the same message.
            if (size_t(c) == i || parent_[size_t(c)] >= 0)
                return fail(format("node %d has two parents", {c}));
            parent_[size_t(c)] = int(i);
        }
        // Each part must be absent or complete and finite; local_matrix can then take any other
        // size to mean "not given".
        if (!(node.matrix.empty() || node.matrix.size() == 16) ||
            !(node.translation.empty() || node.translation.size() == 3) ||
            !(node.rotation.empty() || node.rotation.size() == 4) ||
            !(node.scale.empty() || node.scale.size() == 3) || !all_finite(node.matrix) ||
            !all_finite(node.translation) || !all_finite(node.rotation) || !all_finite(node.scale))
            return fail(format("node %d has a bad transform", {i}));
        // A negative index means no mesh and passes. The upper bound comes from out.meshes, so the
        // meshes must have been read before.
        if (node.mesh >= int(out.meshes.size()))
            return fail(format("node %d names a missing mesh", {i}));
        if (node.skin >= int(g.skins.size()))
            return fail(format("node %d names a missing skin", {i}));
    }
    for (size_t i = 0; i < n; ++i) {
        // A path without a loop has at most n - 1 steps up, so more than n steps prove a loop. Two
        // nodes that are each other's child pass the one-parent check above, but here the third
        // step exceeds n = 2.
        size_t steps = 0;
        for (int p = parent_[i]; p >= 0; p = parent_[size_t(p)])
            if (++steps > n) return fail("the nodes' parents go round in a circle");
    }

    // Names that name one node each: bones and nodes are found by name.
    std::set<std::string> taken;
    names_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        std::string base = clean_name(g.nodes[i].name, format("Node%d", {i}));
        std::string name = base;
        // Three nodes called "Arm" become "Arm", "Arm_2" and "Arm_3". The loop tests each
        // candidate, since the file may itself hold a node called "Arm_2".
        for (int k = 2; taken.count(name); ++k) name = format("%s_%d", {base, k});
        taken.insert(name);
        names_[i] = name;
    }

    // Joints become bones of a skeleton, not nodes.
    joint_skin_.assign(n, -1);
    for (size_t s = 0; s < g.skins.size(); ++s) {
        const std::vector<int>& joints = g.skins[s].joints;
        if (joints.empty() || joints.size() > size_t(limits.max_joints))
            return fail(
                format("skin %d has %d joints (1 to %d)", {s, joints.size(), limits.max_joints}));
        std::set<int> seen;
        for (int j : joints) {
            if (j < 0 || size_t(j) >= n) return fail(format("skin %d names a missing joint", {s}));
            if (!seen.insert(j).second) return fail(format("skin %d names a joint twice", {s}));
            // A joint used by several skins keeps the first one here, but read_skin still gives it
            // a bone in each of their skeletons.
            if (joint_skin_[size_t(j)] < 0) joint_skin_[size_t(j)] = int(s);
        }
    }

    // The nodes of the scene, parents first; what hangs below a joint is left out.
    std::vector<int> roots;
    // An unusable default scene falls back to scene 0, and -1 stands for a file without scenes. In
    // a scene, entries that are out of range, repeated or have a parent are passed over, so no
    // node is made twice.
    int scene = g.defaultScene >= 0 && size_t(g.defaultScene) < g.scenes.size() ? g.defaultScene
                : g.scenes.empty()                                              ? -1
                                                                                : 0;
    if (scene >= 0) {
        for (int r : g.scenes[size_t(scene)].nodes)
            if (r >= 0 && size_t(r) < n && parent_[size_t(r)] < 0 &&
                std::find(roots.begin(), roots.end(), r) == roots.end())
                roots.push_back(r);
    } else {
        for (size_t i = 0; i < n; ++i)
            if (parent_[i] < 0) roots.push_back(int(i));
    }
    made_.assign(n, -1);
    // The stack is filled in reverse so that nodes come off it in the file's order. Children are
    // pushed after their parent has been made, which gives the parents-first order that
    // Model::instantiate relies on.
    std::vector<int> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        // Skipping a joint also skips its children, as they are never pushed. Their made_ stays
        // -1, which read_skin and read_clips test for.
        if (joint_skin_[size_t(i)] >= 0) continue;
        const tinygltf::Node& node = g.nodes[size_t(i)];
        Model::Data::NodeData d;
        d.name = names_[size_t(i)];
        // A node with a parent is reached through that parent, so the parent's made_ entry is
        // already set.
        d.parent = parent_[size_t(i)] >= 0 ? made_[size_t(parent_[size_t(i)])] : -1;
        Trs t = decompose(local_matrix(i));
        d.position = t.position;
        d.rotation = t.rotation;
        d.scale = t.scale;
        d.mesh = node.mesh;
        // A skin has no use without a mesh to deform, so it is dropped here. The glTF skin number
        // also serves as the index into out.skeletons, because read_skins adds one skeleton per
        // skin in the same order.
        d.skin = node.mesh >= 0 ? node.skin : -1;
        made_[size_t(i)] = int(out.nodes.size());
        out.nodes.push_back(std::move(d));
        for (auto c = node.children.rbegin(); c != node.children.rend(); ++c) stack.push_back(*c);
    }
    return true;
}

bool GltfReader::read_skins() {
    skin_bones_.assign(g.skins.size(), {});
    for (size_t s = 0; s < g.skins.size(); ++s)
        if (!read_skin(int(s))) return false;
    // A skinned surface names only joints its skin has.
    for (const Model::Data::NodeData& d : out.nodes) {
        // The check is made per node because the file pairs mesh and skin there: the same mesh may
        // fit one skin and be too large for another.
        if (d.mesh < 0 || d.skin < 0) continue;
        const size_t joints = g.skins[size_t(d.skin)].joints.size();
        const ArrayMesh& mesh = *out.meshes[size_t(d.mesh)];
        for (int i = 0; i < mesh.surface_count(); ++i)
            for (const glm::u16vec4& j : mesh.surface_arrays(i).joints)
                if (size_t(std::max({j.x, j.y, j.z, j.w})) >= joints)
                    return fail(format("node %s names joint %d of a skin of %d",
                                       {d.name, std::max({j.x, j.y, j.z, j.w}), joints}));
    }
    return true;
}

bool GltfReader::read_skin(int s) {
    const tinygltf::Skin& skin = g.skins[size_t(s)];
    const std::string what = format("skin %d", {s});
    const size_t count = skin.joints.size();

    // Inverse bind matrices, identity when the file has none.
    std::vector<glm::mat4> ibm(count, glm::mat4(1.0f));
    if (skin.inverseBindMatrices >= 0) {
        std::vector<float> f;
        int comps = 0;
        if (!floats(skin.inverseBindMatrices, {16}, f, comps, what + " bind matrices"))
            return false;
        // Surplus matrices are ignored, but too few would make the loop below read past the end of
        // `f`.
        if (f.size() / 16 < count) return fail(what + " has fewer bind matrices than joints");
        for (size_t j = 0; j < count; ++j) ibm[j] = glm::make_mat4(&f[j * 16]);
    }

    // Bones in an order where parents come first: by depth in the node tree.
    std::vector<int>& bone_of = skin_bones_[size_t(s)];
    // One entry per glTF node, filled as bones are added; -1 marks a node without a bone in this
    // skin.
    bone_of.assign(g.nodes.size(), -1);
    auto depth = [&](int node) {
        int d = 0;
        for (int p = parent_[size_t(node)]; p >= 0; p = parent_[size_t(p)]) ++d;
        return d;
    };
    std::vector<int> order(skin.joints);
    // An ancestor has a smaller depth than its descendants, so its bone index is known when a
    // child bone asks for it. The stable sort keeps the skin's order among joints of equal depth.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth(a) < depth(b); });
    std::set<int> in_skin(skin.joints.begin(), skin.joints.end());
    // Finds the nearest ancestor that is in this skin, passing over nodes in between that are not
    // joints of it.
    auto parent_joint = [&](int node) {
        for (int p = parent_[size_t(node)]; p >= 0; p = parent_[size_t(p)])
            if (in_skin.count(p)) return p;
        return -1;
    };

    // The skeleton hangs under the node that holds its root joints, when they share one.
    Model::Data::SkeletonData sk;
    // -2 means that no root joint has been seen yet; -1 cannot serve, as it is the parent of a
    // joint at the top of the tree.
    int holder = -2;
    bool shared = true;
    for (int j : order)
        if (parent_joint(j) < 0) {
            int p = parent_[size_t(j)];
            if (holder == -2) holder = p;
            // Besides being the same for all root joints, the holder must have been made. One that
            // is itself a joint, or lies below one, has no engine node to hang the skeleton under.
            shared = shared && p == holder && (p < 0 || made_[size_t(p)] >= 0);
        }
    sk.parent = shared && holder >= 0 ? made_[size_t(holder)] : -1;
    // Without a common holder the skeleton goes under the model's root, and the root bones have to
    // carry the transforms of their glTF ancestors themselves.
    const bool baked = !shared;

    for (int j : order) {
        Model::Data::BoneData b;
        b.name = names_[size_t(j)];
        const int pj = parent_joint(j);
        b.parent = pj >= 0 ? bone_of[size_t(pj)] : -1;
        Trs t;
        // The local transform can be used as it stands when the bone's parent in the skeleton
        // matches the joint's parent in the file.
        if (pj >= 0 ? pj == parent_[size_t(j)] : !baked)
            t = decompose(local_matrix(j));
        else if (pj >= 0)
            t = decompose(glm::inverse(model_matrix(pj)) * model_matrix(j));
        else
            t = decompose(model_matrix(j));
        b.position = t.position;
        b.rotation = t.rotation;
        b.scale = t.scale;
        // Set before the push, so the size is the index this bone is about to get.
        bone_of[size_t(j)] = int(sk.bones.size());
        sk.bones.push_back(std::move(b));
    }

    // Joints in the skin's own order, and how far from its bone each moves a vertex.
    auto made = std::make_shared<Skin>();
    for (size_t j = 0; j < count; ++j)
        made->binds.push_back(
            {bone_of[size_t(skin.joints[j])], Transform3D::from_mat4(ibm[j]), 0.0f});
    for (const Model::Data::NodeData& d : out.nodes) {
        if (d.mesh < 0 || d.skin != s) continue;
        const ArrayMesh& mesh = *out.meshes[size_t(d.mesh)];
        for (int i = 0; i < mesh.surface_count(); ++i) {
            const MeshArrays& a = mesh.surface_arrays(i);
            if (!a.skinned()) continue;
            for (size_t v = 0; v < a.positions.size(); ++v)
                for (int c = 0; c < 4; ++c) {
                    size_t j = a.joints[v][c];
                    // Joints without weight do not move the vertex and must not widen the radius.
                    // The range test is needed here because read_skins checks joint indices only
                    // after this function has run.
                    if (a.weights[v][c] <= 0.0f || j >= count) continue;
                    // The inverse bind matrix takes the vertex into the bone's space, where the
                    // bone is the origin, so the length is the distance from the bone. A joint
                    // that moves no vertex keeps radius 0.
                    float r = glm::length(made->binds[j].inverse_bind.xform(a.positions[v]));
                    made->binds[j].radius = std::max(made->binds[j].radius, r);
                }
        }
    }
    sk.skin = std::move(made);
    out.skeletons.push_back(std::move(sk));
    return true;
}

bool GltfReader::read_clips() {
    if (g.animations.size() > size_t(limits.max_animations))
        return fail(
            format("%d animations (at most %d)", {g.animations.size(), limits.max_animations}));
    std::set<std::string> taken;
    for (size_t a = 0; a < g.animations.size(); ++a) {
        const tinygltf::Animation& ga = g.animations[a];
        auto clip = std::make_shared<Animation>();
        std::string base = clean_name(ga.name, format("Animation%d", {a}));
        clip->name = base;
        for (int k = 2; taken.count(clip->name); ++k) clip->name = format("%s_%d", {base, k});
        taken.insert(clip->name);
        const std::string what = "animation " + clip->name;

        // The count runs over all clips and includes channels that are skipped below.
        channels_ += int64_t(ga.channels.size());
        if (channels_ > limits.max_channels)
            return fail(format("more than %d animation tracks", {limits.max_channels}));
        for (const tinygltf::AnimationChannel& ch : ga.channels) {
            Animation::Track track;
            if (ch.target_path == "translation")
                track.path = Animation::Path::Position;
            else if (ch.target_path == "rotation")
                track.path = Animation::Path::Rotation;
            else if (ch.target_path == "scale")
                track.path = Animation::Path::Scale;
            else
                continue;  // morph weights: not animated here
            if (ch.sampler < 0 || size_t(ch.sampler) >= ga.samplers.size())
                return fail(what + " names a missing sampler");
            if (ch.target_node < 0 || size_t(ch.target_node) >= g.nodes.size())
                return fail(what + " moves a missing node");
            const size_t node = size_t(ch.target_node);
            // Only bones and the nodes that were made can move.
            if (joint_skin_[node] < 0 && made_[node] < 0) continue;
            track.target = names_[node];

            const tinygltf::AnimationSampler& sampler = ga.samplers[size_t(ch.sampler)];
            std::vector<float> times, values;
            int comps = 0;
            if (!floats(sampler.input, {1}, times, comps, what + " times")) return false;
            const bool rotation = track.path == Animation::Path::Rotation;
            if (!floats(sampler.output, {rotation ? 4 : 3}, values, comps, what + " values"))
                return false;
            keys_ += int64_t(times.size());
            if (keys_ > limits.max_keys)
                return fail(format("more than %d animation keys", {limits.max_keys}));
            // Equal neighbouring times are accepted; a step back is not. The ascending order also
            // makes times.back() the clip's latest key further down.
            for (size_t i = 0; i < times.size(); ++i) {
                if (i > 0 && times[i] < times[i - 1]) return fail(what + " has keys out of order");
                if (times[i] < 0.0f || times[i] > limits.max_clip_length)
                    return fail(format("%s has a key at %.1f s", {what, times[i]}));
            }
            // A cubic spline keeps an in-tangent, a value and an out-tangent per key: its
            // values are played linearly.
            const bool cubic = sampler.interpolation == "CUBICSPLINE";
            const size_t per_key = cubic ? 3 : 1;
            // Two cubic rotation keys need 2 * 3 * 4 = 24 floats: 24 / 4 = 6 elements, equal to 2
            // * 3. This keeps the pointer arithmetic below within `values`.
            if (values.size() / size_t(comps) != times.size() * per_key)
                return fail(what + " has a different number of values and times");
            track.interpolation = sampler.interpolation == "STEP"
                                      ? Animation::Interpolation::Step
                                      : Animation::Interpolation::Linear;
            track.times = times;
            for (size_t i = 0; i < times.size(); ++i) {
                // For a cubic track the + 1 skips the in-tangent: key 1 of a rotation starts at (1
                // * 3 + 1) * 4 = 16.
                const float* v = &values[(i * per_key + (cubic ? 1 : 0)) * size_t(comps)];
                glm::vec4 value(v[0], v[1], v[2], rotation ? v[3] : 0.0f);
                if (rotation) {
                    float len = glm::length(value);
                    // Rotations stay in the file's x, y, z, w order, so the identity used for a
                    // near-zero length has its 1 last.
                    value = len > 1e-6f ? value / len : glm::vec4(0, 0, 0, 1);
                }
                track.values.push_back(value);
            }
            if (!times.empty()) clip->length = std::max(clip->length, times.back());
            clip->tracks.push_back(std::move(track));
        }
        // A clip is kept even if all its channels were skipped, so clip numbers match the file's
        // animations.
        out.clips.push_back(std::move(clip));
    }
    return true;
}

// The order matters: nodes are checked against out.meshes, and skins and clips use the tables
// built from the nodes. && stops at the first step that fails.
bool GltfReader::read() {
    return read_materials() && read_meshes() && read_node_tree() && read_skins() && read_clips();
}

}  // namespace engine::model_detail
