#pragma once
// Small binary glTF files built in the test: a two-bone skinned quad with a clip, as its JSON
// and BIN parts, so a test can break any field before packing them into a .glb.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace test_glb {

struct Parts {
    nlohmann::json doc;
    std::vector<uint8_t> bin;
};

/// A quad from y = 0 to 2 (x -0.5..0.5, facing +z) on two bones: "BoneA" at the origin moves
/// its lower edge, "BoneB" at y = 1 its upper edge. Its clip "Lift" moves BoneB from y = 1 to
/// y = 2 over 1 s (linear) and turns BoneA a quarter turn about z at 0.5 s (step). The quad
/// has a 2 x 2 base colour texture.
Parts skinned_quad();

/// The .glb container around a JSON document and a BIN chunk (padded as the format wants).
std::vector<uint8_t> pack(const nlohmann::json& doc, const std::vector<uint8_t>& bin);
/// Raw chunks: `json` as it is, and the BIN chunk when not empty.
std::vector<uint8_t> pack_raw(const std::string& json, const std::vector<uint8_t>& bin);

}  // namespace test_glb
