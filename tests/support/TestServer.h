#pragma once
// The test run's private PostgreSQL server (scripts/test-server.sh, started by test.sh and
// named by QUILLMAR_TEST_SERVER). Tests on the server skip, saying why, when there is none.

#include <QString>

namespace quillmar::test {

enum class Engine { File, Server };

// The address of a new schema, holding nothing yet, on the test server; empty without one.
QString NewServerLocation();

// The same for the test server's login that must give a password (TestServerPassword()).
QString NewServerLocationWithPassword();
QString TestServerPassword();

// Why server tests are skipped: empty when a server is there.
QString NoServerReason();

// For parameterised tests' names.
const char* EngineName(Engine engine);

} // namespace quillmar::test

// In a test that needs the server: skips it, visibly, when there is none.
#define QUILLMAR_NEED_SERVER()                                                                     \
    do {                                                                                           \
        if (!quillmar::test::NoServerReason().isEmpty())                                           \
            GTEST_SKIP() << quillmar::test::NoServerReason().toStdString();                        \
    } while (false)
