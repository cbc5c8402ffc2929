#pragma once
// Large outlines load markedly faster when the C library's heap is backed by transparent huge
// pages (fewer page faults and TLB misses over hundreds of megabytes of small strings).
// glibc reads that choice only when a program starts (GLIBC_TUNABLES), so the program starts
// itself once more with it, before anything else runs — when it was started by its own path
// (not through the dynamic loader or under valgrind, which would be started instead).

namespace quillmar::shell {

// Call first thing in main. Returns only when no restart is needed or possible; the
// restarted program sees the user's own environment again.
void RestartWithHugePageHeap(char** argv);

// Gives the heap's free memory back to the system: the C library keeps what a large outline or
// a long export freed for reuse, and a window that went on to a small database would go on
// holding it. For after such work, not in a loop (it walks the heap).
void GiveBackFreedMemory();

} // namespace quillmar::shell
