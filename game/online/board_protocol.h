#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "game/core/records.h"

// What the game reads back from the family board server, and the report queue's file: the
// parsers the online system and the report box share, with bytes as their input so they can be
// fed anything.

namespace grivvy::board {

/// The text without blanks (spaces, tabs, line ends) at either end.
std::string trim(std::string_view text);
/// A server address without the slashes at its end, so paths can be appended.
std::string without_trailing_slashes(std::string url);
/// The game's version as the server is told it ("0.0.0" when the build names none).
std::string version_text();

/// A session reply that counts: the transport worked (0), the status is exactly 200 and the
/// body is a JSON object whose "ok" is true. The parsed object, or none.
std::optional<Json> session_reply(int transport, int status, std::string_view body);

/// How the server took a report.
enum class ReportOutcome {
    Delivered,  ///< a 2xx status and a JSON object whose "ok" is not false
    /// Try again later: no connection, a server error, 408 or 429, a body that is no object.
    Temporary,
    /// The server said no (another 4xx, or "ok" false): sending it again cannot help.
    Rejected,
};
ReportOutcome report_outcome(int transport, int status, std::string_view body);

/// The report queue file's text as a JSON array; none when it is not one (it then counts as
/// an empty queue).
std::optional<Json> parse_queue(std::string_view text);

}  // namespace grivvy::board
