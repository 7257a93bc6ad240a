// Whether this build runs under a sanitizer, for the few cases that its runtime rules out.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VUMO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VUMO_THREAD_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VUMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUMO_ADDRESS_SANITIZER 1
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

#if defined(VUMO_ADDRESS_SANITIZER) || defined(VUMO_THREAD_SANITIZER)
// The runtime's shadow memory and quarantine count in a process's resident size, so a bound on
// the memory a program holds cannot be measured under it.
inline constexpr bool kSanitizerHoldsMemory = true;
#else
inline constexpr bool kSanitizerHoldsMemory = false;
#endif

#if defined(VUMO_ADDRESS_SANITIZER) || defined(VUMO_THREAD_SANITIZER)
// The runtime takes SIGSEGV and SIGBUS itself, to report the fault, and ends the program its own way.
inline constexpr bool kSanitizerTakesFaults = true;
#else
inline constexpr bool kSanitizerTakesFaults = false;
#endif

}  // namespace testing_support
