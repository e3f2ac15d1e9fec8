// Fuzz target: the report queue file reports_pending.json, read as the report box reads it,
// then taken through what the box does with it: a new note appended, entries that are no
// record dropped from the head, the head posted as compact JSON and the rest written back.
// Whatever the box writes must read back as the same queue.
#include <cstddef>
#include <cstdint>

#include "engine/io/json.h"
#include "fuzz/support/fuzz_support.h"
#include "game/online/board_protocol.h"

namespace {

/// `queue` written as the box writes it reads back equal (numbers too large to write aside).
void require_round_trip(const grivvy::Json& queue) {
    auto back = grivvy::board::parse_queue(engine::json::dump_compact(queue));
    fuzz::require(back.has_value(), "a written queue reads back as a queue");
    if (fuzz::all_finite(queue)) fuzz::require(*back == queue, "a written queue reads back equal");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto queue = grivvy::board::parse_queue(fuzz::text_of(data, size));
    if (!queue) return 0;
    fuzz::require(queue->is_array(), "a queue is a list");
    // A note queued on top of it.
    grivvy::Json grown = *queue;
    grown.push_back({{"kind", "bug"}, {"text", "offline note"}});
    require_round_trip(grown);
    // A re-send: no-record entries go, the head is posted, the rest written back.
    while (!queue->empty() && !(*queue)[0].is_object()) queue->erase(queue->begin());
    if (queue->empty()) return 0;
    (void)engine::json::dump_compact((*queue)[0]);
    (void)engine::json::text((*queue)[0], "text");
    queue->erase(queue->begin());
    require_round_trip(*queue);
    return 0;
}
