#pragma once
// Named points where a test can stop a real process, to run another copy at exactly that
// moment. Off unless QUILLMAR_TEST_PAUSE names the point (a comma-separated list) and
// QUILLMAR_TEST_PAUSE_DIR a folder: the first time the process reaches a named point it
// creates FOLDER/POINT.paused and waits until FOLDER/POINT.go exists (at most a minute).

namespace quillmar::shell {

// Between reading a note's record and writing the note.
inline constexpr const char* kPauseNoteWrite = "note-write";
// Inside a note's save, after its former text was kept as a revision, before the note itself
// is written (both in one transaction).
inline constexpr const char* kPauseRevisionWritten = "revision-written";
// Between loading the outline and protecting or unprotecting a branch.
inline constexpr const char* kPauseProtect = "protect";
// Between a look at other copies' changes and the reload that shows them.
inline constexpr const char* kPauseReload = "reload";
// In a store of the outline, before its transaction.
inline constexpr const char* kPauseStore = "store";

void PauseAt(const char* point);

} // namespace quillmar::shell
