/*
 * Turns raw text and HTTP results into checked values: cleaned strings, a parsed session reply or
 * note queue, and a verdict on a sent report. The functions keep no state, and bad input comes
 * back as an empty optional or an outcome. Both reply readers go through object_of, which limits
 * the size and insists on a JSON object.
 */
#include "game/online/board_protocol.h"

#include "engine/io/json.h"

namespace grivvy::board {

namespace {

namespace ej = engine::json;

/// Replies are small; a larger body is not read as JSON at all (bytes).
constexpr size_t MAX_REPLY_JSON = 64 * 1024;
/// Queue files hold notes of at most 600 characters each (bytes).
constexpr size_t MAX_QUEUE_BYTES = 4u << 20;

std::optional<Json> object_of(std::string_view body) {
    // Checked before parsing, so an oversized body costs no parse.
    if (body.size() > MAX_REPLY_JSON) return std::nullopt;
    std::optional<Json> parsed = ej::parse(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

std::string trim(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    size_t a = text.find_first_not_of(blanks);
    // Empty or all-blank text stops here, so the second search is sure to find a character.
    if (a == std::string_view::npos) return "";
    size_t b = text.find_last_not_of(blanks);
    // For " hi " a is 1 and b is 2, so two characters are kept.
    return std::string(text.substr(a, b - a + 1));
}

// Strips every slash at the end: "a//" becomes "a", and "///" becomes empty.
std::string without_trailing_slashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string version_text() {
#ifdef GRIVVY_VERSION
    return GRIVVY_VERSION[0] ? GRIVVY_VERSION : "0.0.0";
#else
    return "0.0.0";
#endif
}

std::optional<Json> session_reply(int transport, int status, std::string_view body) {
    if (transport != 0 || status != 200) return std::nullopt;
    std::optional<Json> reply = object_of(body);
    if (!reply) return std::nullopt;
    const Json* ok = ej::find(*reply, "ok");
    // A missing ok, or one that is not a boolean, fails just like false; the type check must come
    // before get.
    if (!ok || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
    return reply;
}

ReportOutcome report_outcome(int transport, int status, std::string_view body) {
    if (transport != 0) return ReportOutcome::Temporary;
    if (status >= 200 && status <= 299) {
        std::optional<Json> reply = object_of(body);
        // A success status with an unreadable body proves nothing, so the report counts as not yet
        // settled.
        if (!reply) return ReportOutcome::Temporary;
        const Json* ok = ej::find(*reply, "ok");
        // Looser than session_reply: just an explicit false refuses, so {} counts as delivered.
        const bool refused = ok && ok->is_boolean() && !ok->get<bool>();
        return refused ? ReportOutcome::Rejected : ReportOutcome::Delivered;
    }
    // 408 (timeout) and 429 (too many requests) can pass with time, so they stay temporary, as do
    // 3xx and 5xx; 404 is rejected.
    if (status >= 400 && status <= 499 && status != 408 && status != 429)
        return ReportOutcome::Rejected;
    return ReportOutcome::Temporary;
}

std::optional<Json> parse_queue(std::string_view text) {
    if (text.size() > MAX_QUEUE_BYTES) return std::nullopt;
    std::optional<Json> queue = ej::parse(text);
    // An empty array is a valid queue, distinct from the nullopt given for text that cannot be
    // read.
    if (!queue || !queue->is_array()) return std::nullopt;
    return queue;
}

}  // namespace grivvy::board
