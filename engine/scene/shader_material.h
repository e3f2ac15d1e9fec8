#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/color.h"
#include "engine/scene/material.h"

namespace engine {

class ImageTexture;

/// A value handed to a custom shader.
using ShaderValue =
    std::variant<float, glm::vec2, glm::vec3, glm::vec4, Color, std::shared_ptr<ImageTexture>>;

/// A material drawn by one of the renderer's own custom shaders, chosen by name (the renderer
/// knows each by name and draws it with that shader's fixed render settings), with named
/// parameters.
class ShaderMaterial : public Material {
  public:
    explicit ShaderMaterial(std::string shader = {}) : shader_(std::move(shader)) {}

    const std::string& shader() const { return shader_; }
    void set_shader(std::string name) { shader_ = std::move(name); }

    void set_shader_parameter(const std::string& name, ShaderValue value);
    /// The parameter, or null when it was never set.
    const ShaderValue* shader_parameter(const std::string& name) const;
    /// Typed reads with a fallback for a missing parameter or one of another type.
    float get_float(const std::string& name, float fallback) const;
    Color get_color(const std::string& name, Color fallback) const;
    const std::map<std::string, ShaderValue, std::less<>>& parameters() const { return params_; }

  private:
    std::string shader_;
    std::map<std::string, ShaderValue, std::less<>> params_;
};

}  // namespace engine
