// Fuzz target: a session reply of the family board server (start, ping, end), as the online
// system reads it: the body of a 200 reply, then the session id of a good one. Only a JSON
// object whose "ok" is true counts, and only with a working transport and status 200.
#include <cstddef>
#include <cstdint>

#include "engine/io/json.h"
#include "fuzz/support/fuzz_support.h"
#include "game/online/board_protocol.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto body = fuzz::text_of(data, size);
    if (auto reply = grivvy::board::session_reply(0, 200, body)) {
        fuzz::require(reply->is_object() && engine::json::flag(*reply, "ok", false),
                      "a counted reply is an object with ok true");
        (void)engine::json::text(*reply, "session_id");
    }
    fuzz::require(!grivvy::board::session_reply(0, 201, body), "only status 200 counts");
    fuzz::require(!grivvy::board::session_reply(1, 200, body), "a failed transport never counts");
    return 0;
}
