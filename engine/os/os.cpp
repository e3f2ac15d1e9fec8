/*
 * Answers questions about the process and the machine from the environment, /proc, sysconf and
 * getrandom. Three things are remembered for the whole process: the arguments, the clock override
 * and the display server's name, each in a function-local static that is built on first use. The
 * clock and the display name have a mutex; the arguments have none, so set_args belongs before
 * other threads read them. It also has to run before the first display_server_name or is_headless,
 * because that call fixes the name for good unless set_display_server_name replaces it.
 */
#include "engine/os/os.h"

#include <sys/random.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace engine::os {
namespace {

std::vector<std::string>& stored_args() {
    static std::vector<std::string> a;
    return a;
}

// getenv gives null for an unset variable, which a std::string cannot be built from; unset and
// empty look the same to callers.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// True for an empty text, so callers check the length as well.
bool all_alpha(std::string_view s) {
    for (char c : s)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

struct Clock {
    std::mutex lock;
    std::function<uint64_t()> override_usec;
};
Clock& clock_state() {
    static Clock c;
    return c;
}
const std::chrono::steady_clock::time_point& clock_start() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

struct Display {
    std::mutex lock;
    std::optional<std::string> name;
};
Display& display() {
    static Display d;
    return d;
}

}  // namespace

// ---- command line ----

void set_args(std::vector<std::string> args) { stored_args() = std::move(args); }
// The reference outlives later set_args calls, but its contents change with them.
const std::vector<std::string>& args() { return stored_args(); }

bool has_arg(std::string_view arg) {
    for (const auto& a : stored_args())
        if (a == arg) return true;
    return false;
}

// With the prefix "--level=", the argument "--level=3" gives "3" and a bare "--level=" gives an
// empty string, not none.
std::optional<std::string> arg_value(std::string_view prefix) {
    for (const auto& a : stored_args())
        if (std::string_view(a).starts_with(prefix)) return a.substr(prefix.size());
    return std::nullopt;
}

// ---- platform ----

bool has_feature(std::string_view tag) { return tag == "pc" || tag == "linux" || tag == "desktop"; }

// "pt_BR.UTF-8" gives "pt_BR" and "de-at" gives "de_AT". In "sr_Latn_RS" everything after the
// first separator counts as the country, which is not two letters long, so only "sr" is left.
std::string locale() {
    // POSIX precedence: the first of these that is set decides, even when it is "C".
    std::string value;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = env(name);
        if (!value.empty()) break;
    }
    std::string_view v = value;
    v = v.substr(0, v.find_first_of(".@"));  // drop the code set and the modifier
    if (v.empty() || v == "C" || v == "POSIX") return "en";
    size_t sep = v.find_first_of("_-");
    std::string lang(v.substr(0, sep));
    // The case without a separator needs its own branch: npos + 1 wraps to 0, and the whole text
    // would become the country.
    std::string country(sep == std::string_view::npos ? std::string_view() : v.substr(sep + 1));
    if (lang.size() < 2 || lang.size() > 3 || !all_alpha(lang)) return "en";
    for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (country.size() != 2 || !all_alpha(country)) return lang;
    for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return lang + "_" + country;
}

std::string os_name() { return "Linux"; }

// An unreadable file ends the loop at once, so it gives "unknown" just like a file without a model
// name.
std::string cpu_name() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("model name")) continue;
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = trim(std::string_view(line).substr(colon + 1));
            if (!name.empty()) return name;
        }
    }
    return "unknown";
}

// sysconf gives -1 on failure and hardware_concurrency may give 0, so the last fallback keeps the
// result at 1 or more.
int core_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n > 0) return static_cast<int>(n);
    unsigned h = std::thread::hardware_concurrency();
    return h > 0 ? static_cast<int>(h) : 1;
}

// ---- time ----

uint64_t ticks_usec() {
    // The override is copied under the lock and called after its release, so it may itself call
    // into the clock without a deadlock.
    std::function<uint64_t()> driven;
    {
        Clock& c = clock_state();
        std::lock_guard guard(c.lock);
        driven = c.override_usec;
    }
    if (driven) return driven();
    auto elapsed = std::chrono::steady_clock::now() - clock_start();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

// Derived from the microseconds, so an override drives both; 1999 us give 1 ms.
uint64_t ticks_msec() { return ticks_usec() / 1000; }

void set_clock_override(std::function<uint64_t()> usec) {
    clock_start();  // the real clock counts from the first use of either
    Clock& c = clock_state();
    std::lock_guard guard(c.lock);
    c.override_usec = std::move(usec);
}

// ---- randomness ----

bool crypto_random_bytes(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        // getrandom may deliver fewer bytes than asked, so the loop goes on behind those already
        // written. A signal only means another try; after any other error `out` may be partly
        // filled.
        ssize_t got = getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

uint64_t hash_string(std::string_view text) {
    // FNV-1a, 64 bits: fixed constants, so seeds made from names agree across machines.
    uint64_t h = 14695981039346656037ull;
    // Reading bytes as unsigned keeps those above 127 from being sign-extended, which would change
    // the hash where char is signed. The product wraps modulo 2^64 by design.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// ---- display ----

std::string choose_display_server() {
    if (has_arg("--headless")) return "headless";
    std::string driver = env("SDL_VIDEODRIVER");
    // "dummy" counts as not set, so the two display variables decide then.
    if (!driver.empty() && driver != "dummy") return driver;
    bool x11 = !env("DISPLAY").empty();
    bool wayland = !env("WAYLAND_DISPLAY").empty();
    // With both, X11 (or XWayland) is what SDL itself tries first.
    if (x11) return "x11";
    if (wayland) return "wayland";
    return "headless";
}

std::string display_server_name() {
    Display& d = display();
    std::lock_guard guard(d.lock);
    // Decided once and kept: later changes to the environment or the arguments do not alter the
    // name.
    if (!d.name) d.name = choose_display_server();
    return *d.name;
}

void set_display_server_name(std::string name) {
    Display& d = display();
    std::lock_guard guard(d.lock);
    d.name = std::move(name);
}

bool is_headless() { return display_server_name() == "headless"; }

}  // namespace engine::os
