/*
 * Builds shader programs from source and answers questions about their uniforms. build compiles
 * both stages, links them and swaps the result in only on success, so a failed rebuild leaves the
 * previous program usable. Uniform locations are cached per program and forgotten on each swap.
 * All of it needs a current GL context, the destructor included.
 */
#include "engine/render/internal/gl_program.h"

#include <vector>

namespace engine::gl {

namespace {

// The version line has to come first in GLSL, so the defines follow it. They must end with a
// newline, or the #line directive would stick to the last of them. That directive restarts the
// numbering, so errors in the log count lines from the start of body.
GLuint compile(GLenum stage, std::string_view body, const std::string& defines,
               std::string& error) {
    std::string source = "#version 330 core\n" + defines + "#line 1\n" + std::string(body);
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so an empty log still reads as an empty string.
        std::vector<char> log(size_t(std::max(length, 1)));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

bool Program::build(std::string_view vertex, std::string_view fragment, const std::string& defines,
                    std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, defines, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, defines, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Fixed attribute slots, shared by every mesh's vertex array.
    const char* attributes[] = {"a_position", "a_normal", "a_uv",   "a_color",
                                "i_row0",     "i_row1",   "i_row2", "i_color"};
    // Bindings take effect only at the next link, so they precede it. Slots 0 to 3 are per vertex
    // and 4 to 7 per instance, matching upload_surface and bind_instances.
    for (GLuint i = 0; i < 8; ++i) glBindAttribLocation(program, i, attributes[i]);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(size_t(std::max(length, 1)));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(program);
        return false;
    }
    if (id_) glDeleteProgram(id_);
    id_ = program;
    // Locations belong to one linked program; old ones could point at other uniforms in the new
    // one.
    locations_.clear();
    return true;
}

GLint Program::location(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    GLint loc = glGetUniformLocation(id_, name);
    // A missing uniform is cached as -1 too, so it is not looked up again.
    locations_.emplace(name, loc);
    return loc;
}

void Program::bind_block(const char* name, GLuint binding) {
    GLuint index = glGetUniformBlockIndex(id_, name);
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(id_, index, binding);
}

void Program::set_sampler(const char* name, int unit) {
    GLint loc = location(name);
    if (loc >= 0) glUniform1i(loc, unit);
}

}  // namespace engine::gl
