#pragma once
// Whether AddressSanitizer checks this build (gcc and clang say so differently), and the
// marks that keep memory the program recycles itself unreadable until it is handed out again.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMAR_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUILLMAR_ASAN)
#define QUILLMAR_ASAN 1
#endif

#if defined(QUILLMAR_ASAN)
#include <sanitizer/asan_interface.h>
#define QUILLMAR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QUILLMAR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QUILLMAR_POISON(p, n) ((void)(p), (void)(n))
#define QUILLMAR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
