#include "game/systems/toy_box.h"

#include <glm/geometric.hpp>
#include <memory>
#include <optional>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

constexpr float FACE_NEAR = 0.01f;  // a face point this close leaves the chest unturned (m)
constexpr size_t MAX_CONFIG_BYTES = 1u << 20;

/// The configuration file, parsed directly: a missing or broken file counts as empty.
Json read_config() {
    const engine::io::FileRead read =
        engine::io::read_file_checked(engine::io::game_path(ToyBox::CONFIG_PATH), MAX_CONFIG_BYTES);
    if (!read.text) return Json::object();
    return engine::json::parse(*read.text).value_or(Json::object());
}

}  // namespace

ToyBox::ToyBox() : engine::Node("ToyBox") {}

ToyBox::~ToyBox() = default;

void ToyBox::attach(Backyard& w) {
    world = &w;
    config = ToyBoxConfig::from(read_config());
    if (!config.enabled) return;
    // The chest, placed, its front turned toward the face point, then showing what it holds.
    auto made = std::make_unique<ToyBoxChest>();
    made->setup(config);
    ToyBoxChest* c = w.add_child(std::move(made));
    c->set_position(config.pos);
    const glm::vec3 face(config.face.x, config.pos.y, config.face.y);
    if (glm::length(face - config.pos) > FACE_NEAR) c->look_at(face);
    c->refresh();
    chest = c;
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::ToyBox);
