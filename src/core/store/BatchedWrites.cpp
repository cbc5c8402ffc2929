#include "BatchedWrites.h"

#include "FaultFiles.h"
#include "FileLayer.h"

#include <cstring>
#include <mutex>
#include <sqlite3.h>

namespace quillmar::store::engine {

namespace {

// Writes are joined up to this size; a larger one goes straight through. The platform layer
// writes at most 128 KB in one call (it masks larger counts), so a batch stays below that.
constexpr int kBatchBytes = 124 * 1024;

struct BatchedFile
{
    layer::File head; // first: SQLite sees a BatchedFile as its sqlite3_file
    char* buffer;
    int used;
    bool batching;
    sqlite3_int64 start;
};

sqlite3_vfs* platform = nullptr;
sqlite3_vfs batched;

BatchedFile* of(sqlite3_file* file)
{
    return reinterpret_cast<BatchedFile*>(file);
}

sqlite3_file* real(sqlite3_file* file)
{
    return layer::lower(file);
}

// Writes what is held. The bytes stay held until a write of them succeeds: SQLite was told
// they were written, so a failure is reported (on every call SQLite checks) and the write is
// tried again by the next flush, never given up. A write the platform did only in part (a
// full disk) is simply written again whole.
int flush(BatchedFile* f)
{
    if (f->used == 0)
        return SQLITE_OK;
    sqlite3_file* file = f->head.real;
    const int rc = file->pMethods->xWrite(file, f->buffer, f->used, f->start);
    if (rc == SQLITE_OK)
        f->used = 0;
    return rc;
}

int fileClose(sqlite3_file* file)
{
    BatchedFile* f = of(file);
    // Bytes still held here failed every write since; SQLite syncs (and so flushes) a file
    // before any point its recovery relies on, and a journal closed with such bytes is one
    // whose transaction failed.
    const int flushed = flush(f);
    const int closed = real(file)->pMethods ? real(file)->pMethods->xClose(real(file)) : SQLITE_OK;
    sqlite3_free(f->buffer);
    f->buffer = nullptr;
    return flushed != SQLITE_OK ? flushed : closed;
}

int fileRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    if (const int rc = flush(of(file)); rc != SQLITE_OK)
        return rc;
    return real(file)->pMethods->xRead(real(file), data, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    BatchedFile* f = of(file);
    const bool follows = f->used > 0 && offset == f->start + f->used;
    if (f->used > 0 && (!follows || f->used + amount > kBatchBytes))
        if (const int rc = flush(f); rc != SQLITE_OK)
            return rc;
    if (f->batching && !f->buffer && amount < kBatchBytes)
        f->buffer = static_cast<char*>(sqlite3_malloc(kBatchBytes));
    if (!f->batching || !f->buffer || amount >= kBatchBytes)
        return real(file)->pMethods->xWrite(real(file), data, amount, offset);
    if (f->used == 0)
        f->start = offset;
    std::memcpy(f->buffer + f->used, data, size_t(amount));
    f->used += amount;
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (const int rc = flush(of(file)); rc != SQLITE_OK)
        return rc;
    return real(file)->pMethods->xTruncate(real(file), size);
}

int fileSync(sqlite3_file* file, int flags)
{
    if (const int rc = flush(of(file)); rc != SQLITE_OK)
        return rc;
    return real(file)->pMethods->xSync(real(file), flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    if (const int rc = flush(of(file)); rc != SQLITE_OK)
        return rc;
    return real(file)->pMethods->xFileSize(real(file), size);
}

int fileLock(sqlite3_file* file, int level)
{
    return real(file)->pMethods->xLock(real(file), level);
}

int fileUnlock(sqlite3_file* file, int level)
{
    // Another process may read the file once the lock is lower.
    if (const int rc = flush(of(file)); rc != SQLITE_OK)
        return rc;
    return real(file)->pMethods->xUnlock(real(file), level);
}

int fileControl(sqlite3_file* file, int op, void* arg)
{
    // SQLITE_FCNTL_SYNC comes before a sync, or in its place when syncs are off. SQLite
    // ignores the result of some (SQLITE_FCNTL_SIZE_HINT): a failure there keeps the bytes
    // held and is met again by the next call.
    if (const int rc = flush(of(file)); rc != SQLITE_OK)
        return rc;
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

void fileShmBarrier(sqlite3_file* file)
{
    // No result to give: what fails stays held for the next call that has one.
    flush(of(file));
    const sqlite3_io_methods* m = real(file)->pMethods;
    if (m->iVersion >= 2)
        m->xShmBarrier(real(file));
}

int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    *out = nullptr;
    if (const int rc = flush(of(file)); rc != SQLITE_OK)
        return rc;
    const sqlite3_io_methods* m = real(file)->pMethods;
    return m->iVersion >= 3 ? m->xFetch(real(file), offset, amount, out) : SQLITE_OK;
}

const sqlite3_io_methods kMethods = {3,
                                     fileClose,
                                     fileRead,
                                     fileWrite,
                                     fileTruncate,
                                     fileSync,
                                     fileSize,
                                     fileLock,
                                     fileUnlock,
                                     layer::checkReservedLock,
                                     fileControl,
                                     layer::sectorSize,
                                     layer::deviceCharacteristics,
                                     layer::shmMap,
                                     layer::shmLock,
                                     fileShmBarrier,
                                     layer::shmUnmap,
                                     fileFetch,
                                     layer::unfetch};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    BatchedFile* f = of(file);
    f->buffer = nullptr;
    f->used = 0;
    f->start = 0;
    // The database and its rollback journal: the files a store writes page by page.
    f->batching = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    return layer::openLower(platform, int(sizeof(BatchedFile)), name, file, flags, outFlags,
                            &kMethods);
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return platform->xDelete(platform, name, syncDir);
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return platform->xAccess(platform, name, flags, out);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return platform->xFullPathname(platform, name, size, out);
}

void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return platform->xDlOpen(platform, name);
}

void vfsDlError(sqlite3_vfs*, int size, char* out)
{
    platform->xDlError(platform, size, out);
}

void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return platform->xDlSym(platform, handle, symbol);
}

void vfsDlClose(sqlite3_vfs*, void* handle)
{
    platform->xDlClose(platform, handle);
}

int vfsRandomness(sqlite3_vfs*, int size, char* out)
{
    return platform->xRandomness(platform, size, out);
}

int vfsSleep(sqlite3_vfs*, int microseconds)
{
    return platform->xSleep(platform, microseconds);
}

int vfsCurrentTime(sqlite3_vfs*, double* out)
{
    return platform->xCurrentTime(platform, out);
}

int vfsGetLastError(sqlite3_vfs*, int size, char* out)
{
    return platform->xGetLastError ? platform->xGetLastError(platform, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return platform->xCurrentTimeInt64(platform, out);
}

} // namespace

const char* BatchedWritesVfs()
{
    static std::once_flag once;
    static bool made = false;
    std::call_once(once, [] {
        InstallFaultsIfAsked();
        platform = sqlite3_vfs_find(nullptr);
        // The time call of version 2 is the only later member used.
        if (!platform || platform->iVersion < 2)
            return;
        batched = sqlite3_vfs{};
        batched.iVersion = 2;
        batched.szOsFile = int(sizeof(BatchedFile)) + platform->szOsFile;
        batched.mxPathname = platform->mxPathname;
        batched.zName = "quillmar-batched";
        batched.xOpen = vfsOpen;
        batched.xDelete = vfsDelete;
        batched.xAccess = vfsAccess;
        batched.xFullPathname = vfsFullPathname;
        batched.xDlOpen = vfsDlOpen;
        batched.xDlError = vfsDlError;
        batched.xDlSym = vfsDlSym;
        batched.xDlClose = vfsDlClose;
        batched.xRandomness = vfsRandomness;
        batched.xSleep = vfsSleep;
        batched.xCurrentTime = vfsCurrentTime;
        batched.xGetLastError = vfsGetLastError;
        batched.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        made = sqlite3_vfs_register(&batched, 0) == SQLITE_OK;
    });
    return made ? batched.zName : nullptr;
}

} // namespace quillmar::store::engine
