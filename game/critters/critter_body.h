#pragma once
#include <string>

#include "engine/scene/node3d.h"
#include "game/core/hooks.h"

namespace grivvy {

class Critters;

/// A chicken or a duck: a plain 3D node that the critters system moves itself. A bark that
/// reaches it (chickens are in "reactable") is handed to the system with its kind and index.
class CritterBody : public engine::Node3D, public BarkReactor {
  public:
    CritterBody(std::string name, std::string kind, int idx);
    ~CritterBody() override;

    engine::Ref<Critters> sys;  ///< the system that moves it
    std::string kind;           ///< "chicken" or "duck"
    int idx = 0;                ///< its index among its kind

    void on_bark(float strength, glm::vec3 origin, engine::Node* from) override;
};

}  // namespace grivvy
