#pragma once
// The game's plug-in macros. A plug-in class registers itself in its own source file, and the
// file's path from the project root is its plug-in key ("game/systems/tug_rope.cpp"): the
// folder says what kind of plug-in it is, the file name names the node ("TugRope").
#include "engine/core/plugins.h"

/// Registers `Class` under this source file's path.
#define GRIVVY_PLUGIN(Class) ENGINE_PLUGIN(Class)
/// Registers `Class` under an explicit path or scene name ("scenes/main").
#define GRIVVY_PLUGIN_AT(path, Class) ENGINE_PLUGIN_AT(path, Class)
