#pragma once

// Assertions for programmer errors: a broken invariant of the runtime or a misuse of its API that
// would otherwise corrupt state or crash later, far from the cause. Bad data (scene files, saves,
// input) is never asserted: it gets a clear message and a safe result.
//
//   STACKFORT_ASSERT(!IsDestroyed(), "StartRoutine on {} after its destruction", type().Name());
//
// A failed assertion prints file, line, condition and message to stderr (never to the log sink,
// which a test may be capturing) and aborts. Assertions are on when STACKFORT_ASSERTIONS is 1
// (debug and sanitize builds); otherwise the condition and the message are not evaluated.

#include <string>

#include <fmt/format.h>

#ifndef STACKFORT_ASSERTIONS
#define STACKFORT_ASSERTIONS 0
#endif

namespace stackfort {

inline constexpr bool kAssertionsEnabled = STACKFORT_ASSERTIONS != 0;

[[noreturn]] void AssertionFailed(const char* file, int line, const char* condition,
                                  const std::string& message);

}  // namespace stackfort

#if STACKFORT_ASSERTIONS
#define STACKFORT_ASSERT(condition, ...)                                        \
    ((condition) ? static_cast<void>(0)                                         \
                 : ::stackfort::AssertionFailed(__FILE__, __LINE__, #condition, \
                                                ::fmt::format(__VA_ARGS__)))
#else
// Unevaluated, so what only an assertion uses still counts as used.
#define STACKFORT_ASSERT(condition, ...) static_cast<void>(sizeof(!(condition)))
#endif
