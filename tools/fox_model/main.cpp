// fox_model: writes the rig viewer's fox as a binary glTF file.
//   fox_model [out.glb]   (default: assets/rigtest/Fox.glb)
#include <cstdio>
#include <string>

#include "engine/io/files.h"
#include "fox_model.h"

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "assets/rigtest/Fox.glb";
    const std::vector<uint8_t> bytes = fox::write_glb();
    if (!engine::io::write_file_atomic(
            out, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
        std::fprintf(stderr, "fox_model: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("fox_model: wrote %s (%zu bytes, %zu bones, %zu clips)\n", out.c_str(),
                bytes.size(), fox::bones().size(), fox::build_clips().size());
    return 0;
}
