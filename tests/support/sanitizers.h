// Whether this build runs under ThreadSanitizer, for the few cases that its runtime rules out.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VUMO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VUMO_THREAD_SANITIZER 1
#endif
#endif

namespace testing_support {

#ifdef VUMO_THREAD_SANITIZER
// The runtime writes a file of half a megabyte before main, so under a file-size limit a build
// with it is ended by SIGXFSZ before the program can ignore that signal.
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

}  // namespace testing_support
