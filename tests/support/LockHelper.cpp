// A second (third, …) copy of the program for multi-process tests:
//   lock_helper FILE add KEY TITLE   — takes the lock, refreshes when stale, adds a branch
//                                      under the root and stores it, releases the lock.
// Exit 0 when the branch was stored.

#include "SessionFixture.h"
#include "content/DatabaseLock.h"
#include "outline/TreeStore.h"

#include <QCoreApplication>
#include <cstdio>

using namespace quillmar;

namespace {

class RealClock : public test::ManualClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void sleep(int ms) override { shell::SystemClock().sleep(ms); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5 || args[2] != QLatin1String("add")) {
        std::fprintf(stderr, "usage: lock_helper FILE add KEY TITLE\n");
        return 2;
    }
    RealClock clock;
    test::SessionParts parts(&clock);
    shell::Session& s = *parts.session;
    if (!test::openAndLoad(s, args[1]))
        return 1;
    // As a user would: when told the view was stale, repeat the command on the fresh outline.
    // With several copies storing at once a fresh outline can be overtaken again, so the
    // helper keeps repeating (a bounded number of times).
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!content::BidForDBLock(s))
            return 1;
        if (content::Rejected(s))
            continue;
        const bool added = test::addBranch(s, s.outline.item(1)->key(), args[3], args[4]) != nullptr;
        content::UnlockDBNow(s);
        return added && s.TreeChangeCount == 0 ? 0 : 1;
    }
    return 1;
}
