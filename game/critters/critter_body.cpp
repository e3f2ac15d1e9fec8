/*
 * Passes a bark on to the critters system with this body's kind and index, and drops it when no
 * system is set.
 */
#include "game/critters/critter_body.h"

#include "game/systems/critters.h"

namespace grivvy {

CritterBody::CritterBody(std::string name, std::string k, int i)
    : engine::Node3D(std::move(name)), kind(std::move(k)), idx(i) {}

CritterBody::~CritterBody() = default;

void CritterBody::on_bark(float strength, glm::vec3 origin, engine::Node*) {
    if (Critters* s = sys.get()) s->critter_barked(kind, idx, strength, origin);
}

}  // namespace grivvy
