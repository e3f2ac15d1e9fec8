// Fuzz target: the report queue file reports_pending.json, read as the report box reads it,
// then taken through what a re-send does with it: entries that are no record dropped, the
// first one posted as compact JSON, the rest written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/io/json.h"
#include "game/online/board_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto queue = grivvy::board::parse_queue(text);
    if (!queue) return 0;
    while (!queue->empty() && !(*queue)[0].is_object()) queue->erase(queue->begin());
    if (queue->empty()) return 0;
    (void)engine::json::dump_compact((*queue)[0]);
    (void)engine::json::text((*queue)[0], "text");
    queue->erase(queue->begin());
    // What the box writes back must read back as a queue.
    if (!grivvy::board::parse_queue(engine::json::dump_compact(*queue))) std::abort();
    return 0;
}
