// quillmar-mktemplate SQL-FILE OUT-FILE: makes OUT-FILE anew from the statements in SQL-FILE.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Returns 2 for wrong usage, 1 when reading, creating or running the statements fails, and 0 on
// success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillmar-mktemplate SQL-FILE OUT-FILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream sql;
    sql << in.rdbuf();
    // SQLite would open an existing file and run the statements on top of its old contents; a
    // missing file is no error here.
    std::remove(argv[2]);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[2], sqlite3_errmsg(db));
        return 1;
    }
    char* error = nullptr;
    if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error ? error : "error");
        sqlite3_free(error);
        sqlite3_close(db);
        // Closed first, then deleted, so a failed run leaves no half-built output behind.
        std::remove(argv[2]);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
