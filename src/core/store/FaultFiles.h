#pragma once
// A file layer that makes the file system fail on purpose, for tests, in the way SQLite's own
// test suite checks its recovery: a network drive's transient error, a full disk, a short
// write, a power cut. It is off unless QUILLMAR_TEST_FAULTS names a fault; then it becomes
// the platform's default layer, under the batched layer and every SQLite file the program
// opens, so that a real quillmar or quillmar-cli process meets the fault.
//
//   QUILLMAR_TEST_FAULTS=KIND:N:MODE:FOLDER
//     KIND    write     the write fails and writes nothing (an I/O error)
//             short     half of the write is written, then the disk is full
//             sync, read, truncate, size, lock   that call fails
//             count     nothing fails: the run only counts the calls
//             cut       a power cut before the call (counting writes and syncs): every write
//                       since its file's last sync is undone, the call's first sector is
//                       torn in when it is a write, and the process ends at once (exit 86)
//     N       the Nth such call (from 1) on a file whose path starts with FOLDER
//     MODE    once (a transient error) or always (that call and every later one fails)
//   QUILLMAR_TEST_FAULTS_LOG=FILE   one line is added to FILE each time a fault is injected,
//                                   and at the end a line "calls write=W sync=S ..." of how
//                                   many calls of each kind there were (the range of N).

namespace quillmar::store::engine {

// The exit code of a process that a simulated power cut ended.
constexpr int kPowerCutExitCode = 86;

// Makes the layer the default when QUILLMAR_TEST_FAULTS asks for it (once; before any
// other layer looks up the default).
void InstallFaultsIfAsked();

// For a test that drives the window in its own process: makes the layer the default (when
// called before any file is opened) or gives it a new plan, as QUILLMAR_TEST_FAULTS takes it,
// and starts counting calls afresh. Which files are watched is decided when they are opened.
// False when setting is not understood.
bool ArmFaults(const char* setting);
// How many calls of kind ("write", "sync", "read", "truncate", "size", "lock") watched files
// had since the last ArmFaults.
long long FaultCalls(const char* kind);

} // namespace quillmar::store::engine
