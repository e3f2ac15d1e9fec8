#pragma once
#include <functional>
#include <string_view>

// ENGINE_ASSERT(condition, message) catches misuse of the engine (a child added while it has a
// parent, a node moved under its own descendant). It checks in debug and sanitizer builds
// (GRIVVY_ASSERTS) and compiles to nothing in release builds; either way the engine goes on
// with its safe fallback when the handler returns.
#if !defined(NDEBUG) || defined(GRIVVY_ASSERTS)
#define ENGINE_ASSERTS_ON 1
#define ENGINE_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0)   \
                 : ::engine::assert_failed(#condition, message, __FILE__, __LINE__))
#else
#define ENGINE_ASSERTS_ON 0
#define ENGINE_ASSERT(condition, message) static_cast<void>(0)
#endif

namespace engine {

/// Whether ENGINE_ASSERT checks anything in this build.
inline constexpr bool ASSERTS_ON = ENGINE_ASSERTS_ON != 0;

/// What a failed ENGINE_ASSERT calls with the condition's text, the message and where it was.
using AssertHandler = std::function<void(std::string_view condition, std::string_view message,
                                         std::string_view file, int line)>;

/// Replaces the handler; an empty one restores the default, which prints an error line tagged
/// "Engine" and aborts. Tests install a handler that records the misuse and returns. Returns
/// the handler that was installed before.
AssertHandler set_assert_handler(AssertHandler handler);

/// Called by ENGINE_ASSERT when its condition is false.
void assert_failed(std::string_view condition, std::string_view message, std::string_view file,
                   int line);

}  // namespace engine
