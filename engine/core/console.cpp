/*
 * Prints lines to standard output or standard error and copies each to an optional sink. The
 * public print functions end in write(), where one mutex keeps lines from different threads whole
 * and in the same order for stream and sink.
 */
#include "engine/core/console.h"

#include <cstdio>
#include <mutex>

namespace engine::console {
namespace {
std::mutex& lock() {
    static std::mutex m;
    return m;
}
Sink& sink() {
    static Sink s;
    return s;
}
void write(std::FILE* stream, std::string_view line, bool to_stderr) {
    // The lock is held through the sink call and is not recursive, so a sink must not print or
    // call set_sink() itself.
    std::lock_guard guard(lock());
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    if (sink()) sink()(line, to_stderr);
}
}  // namespace

void print(std::string_view line) { write(stdout, line, false); }

void log(Level level, std::string_view tag, std::string_view text) {
    std::string line;
    line.reserve(tag.size() + text.size() + 3);
    line.append("[").append(tag).append("] ").append(text);
    if (level == Level::Info)
        write(stdout, line, false);
    else
        write(stderr, line, true);
}

void log(std::string_view tag, std::string_view text) { log(Level::Info, tag, text); }

void warn(std::string_view line) { write(stderr, line, true); }

void set_sink(Sink s) {
    std::lock_guard guard(lock());
    sink() = std::move(s);
}

}  // namespace engine::console
