// Under AddressSanitizer, a library once loaded stays loaded to the end of the process.
//
// SDL and the GL loader close the display's libraries (Mesa's driver among them) when the window
// goes, before LeakSanitizer looks for leaks at exit; it then cannot tell which library a leak
// was made in, and no suppression can name it. With this definition in the executable, which
// comes first in every lookup, closing a library does nothing, so the display's leaks can be
// suppressed by the libraries' names and vumo's own leaks are still reported. Ordinary builds
// leave closing to the C library.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUMO_KEEPS_LIBRARIES_LOADED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VUMO_KEEPS_LIBRARIES_LOADED
#endif

#ifdef VUMO_KEEPS_LIBRARIES_LOADED
extern "C" int dlclose(void*) noexcept { return 0; }
#endif
