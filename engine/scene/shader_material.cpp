/*
 * Stores shader parameters by name; the typed reads go through shader_parameter() and never
 * convert between float and the other types.
 */
#include "engine/scene/shader_material.h"

namespace engine {

void ShaderMaterial::set_shader_parameter(const std::string& name, ShaderValue value) {
    // Replaces an earlier value, even one of another type.
    params_[name] = std::move(value);
}

const ShaderValue* ShaderMaterial::shader_parameter(const std::string& name) const {
    auto it = params_.find(name);
    // Points into the map, so setting the same name again changes what the caller sees.
    return it == params_.end() ? nullptr : &it->second;
}

float ShaderMaterial::get_float(const std::string& name, float fallback) const {
    const ShaderValue* v = shader_parameter(name);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : fallback;
}

Color ShaderMaterial::get_color(const std::string& name, Color fallback) const {
    const ShaderValue* v = shader_parameter(name);
    if (!v) return fallback;
    if (const Color* c = std::get_if<Color>(v)) return *c;
    // A vec4 also counts as a colour, taken in x, y, z, w order.
    if (const glm::vec4* q = std::get_if<glm::vec4>(v)) return {q->x, q->y, q->z, q->w};
    return fallback;
}

}  // namespace engine
