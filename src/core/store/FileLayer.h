#pragma once
// What the program's SQLite file layers share: each wraps the layer below it (the platform's
// own, or another of ours), keeps the lower file right after its own state, and passes on
// the calls it has nothing to add to.

#include <sqlite3.h>

namespace quillmar::store::engine::layer {

// The head every wrapped file starts with: SQLite sees it as its sqlite3_file.
struct File
{
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* lower(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->real;
}

inline int checkReservedLock(sqlite3_file* file, int* out)
{
    return lower(file)->pMethods->xCheckReservedLock(lower(file), out);
}

inline int sectorSize(sqlite3_file* file)
{
    return lower(file)->pMethods->xSectorSize(lower(file));
}

inline int deviceCharacteristics(sqlite3_file* file)
{
    return lower(file)->pMethods->xDeviceCharacteristics(lower(file));
}

inline int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    const sqlite3_io_methods* m = lower(file)->pMethods;
    return m->iVersion >= 2 ? m->xShmMap(lower(file), region, size, extend, out)
                            : SQLITE_IOERR_SHMMAP;
}

inline int shmLock(sqlite3_file* file, int offset, int n, int flags)
{
    const sqlite3_io_methods* m = lower(file)->pMethods;
    return m->iVersion >= 2 ? m->xShmLock(lower(file), offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}

inline int shmUnmap(sqlite3_file* file, int deleteFlag)
{
    const sqlite3_io_methods* m = lower(file)->pMethods;
    return m->iVersion >= 2 ? m->xShmUnmap(lower(file), deleteFlag) : SQLITE_OK;
}

inline int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    const sqlite3_io_methods* m = lower(file)->pMethods;
    return m->iVersion >= 3 ? m->xUnfetch(lower(file), offset, page) : SQLITE_OK;
}

// Opens the lower file in the room SQLite gave after the layer's own state (size bytes), and
// hands SQLite methods only when the lower file has them (SQLite closes a file whose
// methods are set, even when opening failed).
inline int openLower(sqlite3_vfs* below, int size, sqlite3_filename name, sqlite3_file* file,
                     int flags, int* outFlags, const sqlite3_io_methods* methods)
{
    File* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + size);
    f->real->pMethods = nullptr;
    const int rc = below->xOpen(below, name, f->real, flags, outFlags);
    f->base.pMethods = f->real->pMethods ? methods : nullptr;
    return rc;
}

} // namespace quillmar::store::engine::layer
