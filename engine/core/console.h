#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine::console {

/// How much a tagged line matters. Info lines go to standard output; warnings (something was
/// wrong and a fallback took over) and errors (something failed) go to standard error.
enum class Level { Info, Warn, Error };

/// The one logging call of the engine and the game: prints "[tag] text" at `level`, e.g.
/// `console::log(console::Level::Warn, "Registry", "could not parse " + path)`.
void log(Level level, std::string_view tag, std::string_view text);

/// Prints one untagged line on standard output (flushed at once, so crash logs keep it): the
/// synthesiser's timings, the self-check report, the developer scenes' results.
void print(std::string_view line);

/// Older forms of `log`, kept so code written against them still builds: `log(tag, text)` is
/// an info line; `warn(line)` prints an untagged line on standard error. New code uses `log`
/// with a level.
void log(std::string_view tag, std::string_view text);
void warn(std::string_view line);

/// Routes every printed line to `sink` as well (tests read the console through it); an empty
/// function removes the sink. `to_stderr` tells which stream the line went to.
using Sink = std::function<void(std::string_view line, bool to_stderr)>;
void set_sink(Sink sink);

}  // namespace engine::console
