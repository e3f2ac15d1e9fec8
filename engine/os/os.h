#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What the game asks of the operating system: its arguments, feature tags, locale, clock,
/// cryptographic random bytes, machine facts and the display server.
namespace engine::os {

// ---- command line ----
/// Stores the game's arguments (without the program name).
void set_args(std::vector<std::string> args);
const std::vector<std::string>& args();
/// Whether an argument is exactly `arg`.
bool has_arg(std::string_view arg);
/// The first argument that begins with `prefix`, with the prefix cut; none when absent.
std::optional<std::string> arg_value(std::string_view prefix);

// ---- platform ----
/// Feature tags of this build: "phone", "mobile" and "web" are false on the desktop; "pc",
/// "linux" and "desktop" are true.
bool has_feature(std::string_view tag);
/// The locale as "ll" or "ll_CC" ("pt_BR", "de_DE"), from LC_ALL, LC_MESSAGES or LANG; "en"
/// when none is set or it is "C"/"POSIX".
std::string locale();
std::string os_name();
std::string cpu_name();
int core_count();

// ---- time ----
/// Milliseconds (and microseconds) of a monotonic clock since the first call.
uint64_t ticks_msec();
uint64_t ticks_usec();
/// Replaces the clock with one a test drives (microseconds); an empty function restores it.
void set_clock_override(std::function<uint64_t()> usec);

// ---- randomness ----
/// Fills `out` with cryptographically secure random bytes; false when the system has none.
bool crypto_random_bytes(uint8_t* out, size_t n);
/// A stable 64-bit hash of a text (the same on every machine and run).
uint64_t hash_string(std::string_view text);

// ---- display ----
/// The display server's name: "headless" when there is no display, else the video driver
/// ("x11", "wayland", "offscreen").
std::string display_server_name();
void set_display_server_name(std::string name);
/// The start-up decision: "headless" with `--headless`, or with neither DISPLAY nor
/// WAYLAND_DISPLAY and no SDL_VIDEODRIVER other than "dummy"; otherwise the driver to try.
std::string choose_display_server();
bool is_headless();

}  // namespace engine::os
