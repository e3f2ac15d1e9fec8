// The glTF reader's own code, built here with the settings of this module (see its
// CMakeLists line): no file system, no image decoder, no image writer. Images are decoded by
// the model's conversion with the engine's own checked PNG reader.
// The writer half of the implementation uses file streams whatever the settings.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
