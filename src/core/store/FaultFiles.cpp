/*
 * Puts a counting layer between SQLite and the platform's file system and makes chosen calls fail.
 * parse() turns a setting into the one shared plan, and install() registers the layer as the
 * default, after which vfsOpen() gives each file it opens the kMethods table. The file calls that
 * can fail ask strikes() first and go on to the lower file when it says no. For a power cut,
 * remember() keeps what each write replaces, forget() drops it once a sync succeeds, and
 * powerCut() writes the rest back. Plan, counters and unsynced writes are shared by all files.
 */
#include "FaultFiles.h"

#include "FileLayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace quillmar::store::engine {

namespace {

// The kinds of call counted, then the faults that count others (Short: writes; Cut: writes
// and syncs; Count: none, a run that only counts).
enum Kind { Write, Sync, Read, Truncate, Size, Lock, Short, Cut, Count };
// The size of counts: the kinds up to Lock are real calls with a counter of their own, the later
// ones only plans. A new kind of call must keep Lock last among them, or this must name the new
// last one.
constexpr int kCalls = Lock + 1;

// One parsed setting: "write:3:once:/tmp/t" gives kind Write, n 3, always false and folder
// "/tmp/t".
struct Plan
{
    Kind kind = Kind::Write;
    long long n = 0;
    bool always = false;
    std::string folder;
    std::string log;
};

// SQLite hands out raw memory of szOsFile bytes for this, so it holds plain members only. The head
// must stay first, as SQLite's pointer to the file is cast to this type, and the lower file's own
// state follows right after it.
struct FaultFile
{
    layer::File head;
    bool watched;
    std::string* path; // owned; a C++ member would need a constructor SQLite never runs
};

// What a power cut takes back: the bytes a write replaced and the size before it.
struct Unsynced
{
    std::string path;
    sqlite3_int64 offset;
    // Shorter than the write when that ran past the end of the file, and empty when it began at or
    // after the end.
    std::string before;
    sqlite3_int64 sizeBefore;
};

Plan plan;
long long counts[kCalls] = {};
long long calls = 0; // of the plan's kind
std::vector<Unsynced> unsynced;
std::mutex mutex;
// The default layer found by install(); nullptr means this layer is not installed yet.
sqlite3_vfs* below = nullptr;
sqlite3_vfs faults;

FaultFile* of(sqlite3_file* file)
{
    return reinterpret_cast<FaultFile*>(file);
}

sqlite3_file* lower(sqlite3_file* file)
{
    return layer::lower(file);
}

// Splits at the first three colons only, so the folder may contain colons itself. A colon not
// found carries npos through to c, which the one test below catches. The plan is written to before
// the setting is known to be good, so a caller that goes on after false must restore it.
bool parse(const char* text)
{
    const std::string asked(text);
    const size_t a = asked.find(':');
    const size_t b = a == std::string::npos ? a : asked.find(':', a + 1);
    const size_t c = b == std::string::npos ? b : asked.find(':', b + 1);
    if (c == std::string::npos)
        return false;
    const std::string kind = asked.substr(0, a);
    const struct
    {
        const char* name;
        Kind kind;
    } kinds[] = {{"write", Kind::Write}, {"short", Kind::Short},       {"sync", Kind::Sync},
                 {"read", Kind::Read},   {"truncate", Kind::Truncate}, {"size", Kind::Size},
                 {"lock", Kind::Lock},   {"cut", Kind::Cut},           {"count", Kind::Count}};
    bool known = false;
    for (const auto& k : kinds)
        if (kind == k.name) {
            plan.kind = k.kind;
            known = true;
        }
    // Text that is no number gives 0, which the n > 0 test at the end refuses; "count" needs a
    // valid N and mode too.
    plan.n = std::atoll(asked.substr(a + 1, b - a - 1).c_str());
    const std::string mode = asked.substr(b + 1, c - b - 1);
    plan.always = mode == "always";
    plan.folder = asked.substr(c + 1);
    if (const char* log = std::getenv("QUILLMAR_TEST_FAULTS_LOG"))
        plan.log = log;
    return known && plan.n > 0 && (plan.always || mode == "once") && !plan.folder.empty();
}

void note(const char* what)
{
    if (plan.log.empty())
        return;
    // Opened and closed for each line, so the line is out before powerCut() ends the process with
    // _exit(), which flushes no stdio buffers and runs no atexit handler.
    if (FILE* out = std::fopen(plan.log.c_str(), "a")) {
        std::fprintf(out, "%s %lld\n", what, calls);
        std::fclose(out);
    }
}

// Counts a call of kind on file; true when this call is to fail.
bool strikes(sqlite3_file* file, Kind kind, const char* what)
{
    if (!of(file)->watched)
        return false;
    std::lock_guard<std::mutex> hold(mutex);
    // Counted before the plan is looked at, so a run with "count" still fills the totals although
    // nothing matches its kind.
    ++counts[kind];
    const bool counted = plan.kind == kind || (plan.kind == Kind::Cut && kind == Kind::Write) ||
                         (plan.kind == Kind::Cut && kind == Kind::Sync) ||
                         (plan.kind == Kind::Short && kind == Kind::Write);
    if (!counted)
        return false;
    ++calls;
    // With n 3, "once" strikes on call 3 alone and "always" on 3, 4, 5 and on. Under a cut, writes
    // and syncs share the count: after write, write, the next sync is call 3.
    const bool now = calls == plan.n || (plan.always && calls > plan.n);
    if (now)
        note(what);
    return now;
}

// Asks the lower file directly, so the layer's own questions about size are not counted and cannot
// be struck.
sqlite3_int64 sizeOf(sqlite3_file* file)
{
    sqlite3_int64 size = 0;
    lower(file)->pMethods->xFileSize(lower(file), &size);
    return size;
}

// Keeps what a write or truncate is about to replace, for a power cut to put back.
void remember(sqlite3_file* file, sqlite3_int64 from, sqlite3_int64 to)
{
    if (plan.kind != Kind::Cut || !of(file)->watched)
        return;
    // For a file of 4096 bytes, a write from 4000 to 5000 keeps the 96 bytes from 4000 and the
    // size 4096. A write at the end keeps no bytes, but the entry is still needed to shrink the
    // file again.
    const sqlite3_int64 size = sizeOf(file);
    Unsynced entry{*of(file)->path, from, {}, size};
    if (from < size) {
        entry.before.resize(size_t(std::min(to, size) - from));
        lower(file)->pMethods->xRead(lower(file), entry.before.data(), int(entry.before.size()),
                                     from);
    }
    std::lock_guard<std::mutex> hold(mutex);
    unsynced.push_back(std::move(entry));
}

// Matches by path, not by handle: a sync through one handle also settles what another handle wrote
// to the same file.
void forget(const std::string& path)
{
    std::lock_guard<std::mutex> hold(mutex);
    std::erase_if(unsynced, [&](const Unsynced& u) { return u.path == path; });
}

// The power goes: whatever no sync made durable is taken back, newest first, then the
// interrupted write leaves a torn first sector, and the process ends without a word.
[[noreturn]] void powerCut(const std::string* path, const void* data, int amount,
                           sqlite3_int64 offset)
{
    // The order matters where writes overlap: if A was overwritten by B and then C, the entries
    // hold A and B, and going backwards puts B back first and A last.
    for (auto u = unsynced.rbegin(); u != unsynced.rend(); ++u) {
        // Goes straight to the file by its path, without creating it, so a file that no longer
        // exists is skipped.
        const int fd = ::open(u->path.c_str(), O_WRONLY);
        if (fd < 0)
            continue;
        if (!u->before.empty() &&
            ::pwrite(fd, u->before.data(), u->before.size(), off_t(u->offset)) < 0)
            std::perror("power cut");
        // Cuts off what a write had added; after a truncate, the write above has already put the
        // lost tail back.
        if (::ftruncate(fd, off_t(u->sizeBefore)) != 0)
            std::perror("power cut");
        ::close(fd);
    }
    if (path && data && amount > 0) {
        const int fd = ::open(path->c_str(), O_WRONLY);
        if (fd >= 0) {
            // A write of 4096 bytes leaves its first 512, one of 100 bytes its first 50.
            const size_t torn = amount > 512 ? 512 : size_t(amount) / 2;
            if (::pwrite(fd, data, torn, off_t(offset)) < 0)
                std::perror("power cut");
            ::close(fd);
        }
    }
    ::_exit(kPowerCutExitCode);
}

// SQLite only releases the raw memory, so the path is deleted by hand here. Entries in unsynced
// have their own copy of it, and a later cut can still take back what a closed file wrote.
int fileClose(sqlite3_file* file)
{
    const int rc = lower(file)->pMethods->xClose(lower(file));
    delete of(file)->path;
    of(file)->path = nullptr;
    return rc;
}

int fileRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    if (strikes(file, Kind::Read, "read"))
        return SQLITE_IOERR_READ;
    return lower(file)->pMethods->xRead(lower(file), data, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    if (strikes(file, Kind::Write, "write")) {
        if (plan.kind == Kind::Cut)
            powerCut(of(file)->path, data, amount, offset);
        if (plan.kind == Kind::Short) {
            remember(file, offset, offset + amount / 2);
            // Of 4096 bytes the first 2048 reach the file, and SQLite is told the disk is full
            // whatever the lower write returned.
            lower(file)->pMethods->xWrite(lower(file), data, amount / 2, offset);
            return SQLITE_FULL;
        }
        return SQLITE_IOERR_WRITE;
    }
    // Must come before the write, since it reads the old bytes from the file.
    remember(file, offset, offset + amount);
    return lower(file)->pMethods->xWrite(lower(file), data, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (strikes(file, Kind::Truncate, "truncate"))
        return SQLITE_IOERR_TRUNCATE;
    // The range from the new size to the old one is the tail about to be lost; when the file does
    // not shrink, only its size is kept.
    remember(file, size, sizeOf(file));
    return lower(file)->pMethods->xTruncate(lower(file), size);
}

int fileSync(sqlite3_file* file, int flags)
{
    if (strikes(file, Kind::Sync, "sync")) {
        // The struck sync never reaches the lower file, so the writes it would have settled are
        // still listed and are undone. There is no data to tear.
        if (plan.kind == Kind::Cut)
            powerCut(nullptr, nullptr, 0, 0);
        return SQLITE_IOERR_FSYNC;
    }
    const int rc = lower(file)->pMethods->xSync(lower(file), flags);
    // A failed sync settles nothing: the entries stay, for a later cut to undo.
    if (rc == SQLITE_OK && of(file)->path)
        forget(*of(file)->path);
    return rc;
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    if (strikes(file, Kind::Size, "size"))
        return SQLITE_IOERR_FSTAT;
    return lower(file)->pMethods->xFileSize(lower(file), size);
}

int fileLock(sqlite3_file* file, int level)
{
    if (strikes(file, Kind::Lock, "lock"))
        return SQLITE_IOERR_LOCK;
    return lower(file)->pMethods->xLock(lower(file), level);
}

int fileUnlock(sqlite3_file* file, int level)
{
    return lower(file)->pMethods->xUnlock(lower(file), level);
}

int fileControl(sqlite3_file* file, int op, void* arg)
{
    return lower(file)->pMethods->xFileControl(lower(file), op, arg);
}

void fileShmBarrier(sqlite3_file* file)
{
    // The shared-memory calls exist from version 2 of the method table on; an older lower file has
    // no such member to call.
    const sqlite3_io_methods* m = lower(file)->pMethods;
    if (m->iVersion >= 2)
        m->xShmBarrier(lower(file));
}

int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    // No memory-mapped reads: every read passes the fault counter.
    (void)file;
    (void)offset;
    (void)amount;
    *out = nullptr;
    // Success with a null page makes SQLite fall back to xRead.
    return SQLITE_OK;
}

// Claims version 3 whatever the lower file has, which is why the shared-memory and unfetch calls
// test the lower file's version themselves.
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

// Whether a file is watched is fixed here for as long as it is open.
int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    FaultFile* f = of(file);
    f->path = new std::string(name ? name : "");
    // A plain comparison of leading text, so the journal beside a watched database is watched too.
    // A temporary file without a name is not.
    f->watched = name && std::strncmp(name, plan.folder.c_str(), plan.folder.size()) == 0;
    const int rc =
        layer::openLower(below, int(sizeof(FaultFile)), name, file, flags, outFlags, &kMethods);
    // SQLite calls xClose only when methods are set; without them fileClose() never runs and the
    // path has to go here.
    if (!file->pMethods) {
        delete f->path;
        f->path = nullptr;
    }
    return rc;
}

// Dropping the entries also keeps a cut from writing the deleted file's old bytes into a new file
// of the same name.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    // A deleted file is gone for good; a power cut does not bring it back.
    forget(name);
    return below->xDelete(below, name, syncDir);
}

void install()
{
    below = sqlite3_vfs_find(nullptr);
    // The platform layer's other calls ignore which layer they were called through.
    faults = *below;
    // The copied pointer belongs to SQLite's own list of layers, which registering fills in again.
    faults.pNext = nullptr;
    faults.zName = "quillmar-faults";
    // Room for this layer's state and, right behind it, the lower layer's; openLower() places the
    // lower file at the same offset.
    faults.szOsFile = int(sizeof(FaultFile)) + below->szOsFile;
    faults.xOpen = vfsOpen;
    faults.xDelete = vfsDelete;
    // The 1 makes it the default for files opened from now on; files already open keep their
    // layer.
    sqlite3_vfs_register(&faults, 1);
}

} // namespace

void InstallFaultsIfAsked()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* asked = std::getenv("QUILLMAR_TEST_FAULTS");
        // When ArmFaults() has installed the layer already, its plan stands and the environment is
        // ignored.
        if (!asked || !*asked || below)
            return;
        if (!sqlite3_vfs_find(nullptr) || !parse(asked)) {
            std::fprintf(stderr, "QUILLMAR_TEST_FAULTS: not understood: %s\n", asked);
            // Ends the process, so that a mistyped setting cannot pass for a run without faults.
            std::exit(2);
        }
        install();
        // How many calls of each kind there were, for a test to know the range of N.
        std::atexit([] {
            if (FILE* out = plan.log.empty() ? nullptr : std::fopen(plan.log.c_str(), "a")) {
                std::fprintf(out,
                             "calls write=%lld sync=%lld read=%lld truncate=%lld size=%lld "
                             "lock=%lld\n",
                             counts[Write], counts[Sync], counts[Read], counts[Truncate],
                             counts[Size], counts[Lock]);
                std::fclose(out);
            }
        });
    });
}

// Holds the mutex throughout, which is not recursive: parse() and install() do not take it, and
// nothing that does may be called from here.
bool ArmFaults(const char* setting)
{
    std::lock_guard<std::mutex> hold(mutex);
    const Plan before = plan;
    if (!parse(setting)) {
        plan = before;
        return false;
    }
    if (!below)
        install();
    calls = 0;
    for (long long& c : counts)
        c = 0;
    // Writes made under the earlier plan are not undone by a cut under the new one.
    unsynced.clear();
    return true;
}

long long FaultCalls(const char* kind)
{
    // In the order of Kind, whose values index counts. Other names, such as "cut", give 0.
    const char* names[kCalls] = {"write", "sync", "read", "truncate", "size", "lock"};
    std::lock_guard<std::mutex> hold(mutex);
    for (int k = 0; k < kCalls; ++k)
        if (std::strcmp(kind, names[k]) == 0)
            return counts[k];
    return 0;
}

} // namespace quillmar::store::engine
