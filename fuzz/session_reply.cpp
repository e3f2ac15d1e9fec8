// Fuzz target: a session reply of the family board server (start, ping, end), as the online
// system reads it: the body of a 200 reply, then the session id of a good one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/io/json.h"
#include "game/online/board_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (auto reply = grivvy::board::session_reply(0, 200, body))
        (void)engine::json::text(*reply, "session_id");
    return 0;
}
