#pragma once
#include <memory>

#include "engine/core/node.h"
#include "engine/scene/environment.h"

namespace engine {

class RenderWorld;

/// Puts an environment on the tree's 3D world while it is in the tree (the last one to enter
/// wins).
class WorldEnvironment : public Node {
  public:
    explicit WorldEnvironment(std::string name = "WorldEnvironment") : Node(std::move(name)) {}
    ~WorldEnvironment() override;

    const std::shared_ptr<Environment>& environment() const { return environment_; }
    void set_environment(std::shared_ptr<Environment> env) { environment_ = std::move(env); }

  protected:
    void register_in_tree() override;
    void unregister_from_tree() override;

  private:
    std::shared_ptr<Environment> environment_;
    RenderWorld* world_ = nullptr;
};

}  // namespace engine
