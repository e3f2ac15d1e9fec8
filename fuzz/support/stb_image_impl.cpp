// The image decoder compiled into the fuzz targets, so its branches are instrumented and
// guide the fuzzer (the game links the same code from the system library).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
