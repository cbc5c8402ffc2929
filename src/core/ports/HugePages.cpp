#include "HugePages.h"

#include "Sanitizers.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace quillmar::shell {

void RestartWithHugePageHeap(char** argv)
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(QUILLMAR_ASAN)
    const char* const kMarker = "QUILLMAR_HEAP_TUNED";    // set for the restarted program
    const char* const kSaved = "QUILLMAR_SAVED_TUNABLES"; // the user's own GLIBC_TUNABLES
    const char* const kTunable = "glibc.malloc.hugetlb=1";
    if (std::getenv(kMarker)) {
        // Restarted: glibc has read the setting; children get the user's environment.
        if (const char* saved = std::getenv(kSaved))
            setenv("GLIBC_TUNABLES", saved, 1);
        else
            unsetenv("GLIBC_TUNABLES");
        unsetenv(kSaved);
        unsetenv(kMarker);
        return;
    }
    const char* own = std::getenv("GLIBC_TUNABLES");
    if (own && std::string(own).find("glibc.malloc.hugetlb") != std::string::npos)
        return; // the user chose already
    // Only a program started by its own path is started again: one run through the dynamic
    // loader (ld.so quillmar-cli ...) or under valgrind is that other program here.
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return;
    exe[length] = '\0';
    const char* slash = std::strrchr(exe, '/');
    if (std::strncmp(slash ? slash + 1 : exe, "quillmar", 8) != 0)
        return;
    std::string tunables = own && *own ? std::string(own) + ":" + kTunable : kTunable;
    if (own)
        setenv(kSaved, own, 1);
    setenv(kMarker, "1", 1);
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not restarted (no /proc): run as started.
    unsetenv(kMarker);
    unsetenv(kSaved);
    if (own)
        setenv("GLIBC_TUNABLES", own, 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}

void GiveBackFreedMemory()
{
#if defined(__linux__) && defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quillmar::shell
