#pragma once
// SQLite writes a page at a time, and its rollback journal three writes a page (number,
// content, checksum): storing a 50 MB structure text makes some 120,000 system calls. The
// "quillmar-batched" file layer over the platform's own joins writes that follow each other
// into one, and writes what it holds before anything reads, syncs, sizes, truncates, unlocks
// or closes the file, so the file sees the same bytes in the same order at every point SQLite
// relies on (a sync, a lock change, a read back).

namespace quillmar::store::engine {

// Registers the layer once (not as the default) and returns its name for sqlite3_open_v2;
// nullptr when it could not be made (the platform's own layer then serves).
const char* BatchedWritesVfs();

} // namespace quillmar::store::engine
