#pragma once
// Internal to the renderer: GL shader programs. Never included by public headers.
#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::gl {

/// A linked program with its uniform locations looked up once each.
class Program {
  public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Compiles and links; `defines` are lines put after the version line. False, with the
    /// driver's log in `error`, when either stage fails.
    bool build(std::string_view vertex, std::string_view fragment, const std::string& defines,
               std::string& error);
    GLuint id() const { return id_; }
    bool valid() const { return id_ != 0; }
    /// -1 when the program has no such active uniform.
    GLint location(const char* name);
    /// Binds the uniform block `name` to `binding` when the program uses it.
    void bind_block(const char* name, GLuint binding);
    /// Points a sampler uniform at a texture unit (the program must be in use).
    void set_sampler(const char* name, int unit);

  private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace engine::gl
