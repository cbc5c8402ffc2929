#pragma once
// SQLite writes a page at a time, and its rollback journal three writes a page (number,
// content, checksum): storing a 50 MB structure text makes some 120,000 system calls. The
// "quillmar-batched" file layer over the platform's own joins writes that follow each other
// into one, and writes what it holds before anything reads, syncs, sizes, truncates, unlocks
// or closes the file, so the file sees the same bytes in the same order at every point SQLite
// relies on (a sync, a lock change, a read back).
//
// Held bytes are kept until a write of them succeeds, and a failed write is reported on the
// next call SQLite checks (a write, read, sync, size, truncate, unlock), so a failing or full
// disk fails the transaction as it would without the layer. Recovery after a crash or a power
// cut is unchanged for the settings the program uses: rollback journal (DELETE) with
// synchronous FULL or NORMAL, where SQLite syncs the journal before it writes the database
// and the database before the commit point. With synchronous OFF there is no such sync, and
// a write failing after the commit point would surface only at the unlock.

namespace quillmar::store::engine {

// Registers the layer once (not as the default) and returns its name for sqlite3_open_v2;
// nullptr when it could not be made (the platform's own layer then serves).
const char* BatchedWritesVfs();

} // namespace quillmar::store::engine
