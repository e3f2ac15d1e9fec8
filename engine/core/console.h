#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine::console {

/// Prints one line on standard output (flushed at once, so crash logs keep it).
void print(std::string_view line);
/// Prints "[tag] text": the game's tagged console lines.
void log(std::string_view tag, std::string_view text);
/// Prints one line on standard error.
void warn(std::string_view line);

/// Routes every printed line to `sink` as well (tests read the console through it); an empty
/// function removes the sink. `to_stderr` tells which stream the line went to.
using Sink = std::function<void(std::string_view line, bool to_stderr)>;
void set_sink(Sink sink);

}  // namespace engine::console
