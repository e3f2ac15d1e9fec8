// Fuzz target: the reply to a report, as the report box judges it: the first two bytes pick
// the status (so 2xx, 4xx and the rest all come up), the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/online/board_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int status = 100 + (data[0] << 8 | data[1]) % 500;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
    (void)grivvy::board::report_outcome(0, status, body);
    return 0;
}
