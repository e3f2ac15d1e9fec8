#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Node;

/// Node kinds registered by their source file, so that a folder of plug-ins can be listed and
/// each made by its path ("game/systems/tug_rope.cpp"). Scenes register under their scene
/// name ("scenes/main").
class Plugins {
  public:
    using Factory = std::function<std::unique_ptr<Node>()>;

    /// Registers `factory` under `path` (a source path is cut to the part from the project
    /// root). Returns true, so it can initialise a static.
    static bool add(std::string_view path, Factory factory);
    /// The registered paths directly in `folder` (no sub-folders), in code-point order.
    static std::vector<std::string> scripts_in(std::string_view folder);
    static bool exists(std::string_view path);
    /// A new node of the kind registered at `path`, or null.
    static std::unique_ptr<Node> create(std::string_view path);

    /// "tug_rope" -> "TugRope": each word between underscores capitalised, underscores dropped.
    static std::string pascal_case(std::string_view snake);
    /// The file name of a path ("game/tests/gear.cpp" -> "gear.cpp").
    static std::string file_name(std::string_view path);
    /// The file name without its extension ("gear").
    static std::string base_name(std::string_view path);
    /// The path relative to the project root, as registered.
    static std::string normalise(std::string_view path);
};

}  // namespace engine

#define ENGINE_PLUGIN_CAT2(a, b) a##b
#define ENGINE_PLUGIN_CAT(a, b) ENGINE_PLUGIN_CAT2(a, b)

/// Registers `Class` under this source file's path.
#define ENGINE_PLUGIN(Class)                                                         \
    [[maybe_unused]] static const bool ENGINE_PLUGIN_CAT(engine_plugin_, __LINE__) = \
        ::engine::Plugins::add(__FILE__, [] { return std::make_unique<Class>(); })

/// Registers `Class` under an explicit path or scene name.
#define ENGINE_PLUGIN_AT(path, Class)                                                \
    [[maybe_unused]] static const bool ENGINE_PLUGIN_CAT(engine_plugin_, __LINE__) = \
        ::engine::Plugins::add(path, [] { return std::make_unique<Class>(); })
