#pragma once
// A Session over a real notes database file in a temp folder, with the scripted UI double.

#include "ScriptedUi.h"
#include "TempDir.h"
#include "ports/DocumentNoteEditor.h"
#include "session/Session.h"

#include <gtest/gtest.h>
#include <memory>

namespace quillmar::test {

struct SessionParts
{
    explicit SessionParts(ManualClock* sharedClock = nullptr);
    ScriptedDialogs dialogs;
    RecordingStatus status;
    content::DocumentNoteEditor editor;
    ManualClock ownClock;
    ManualClock& clock;
    QueuedRandom random{{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}};
    std::unique_ptr<shell::Session> session;
};

// Creates a new database with a root titled title.
bool seed(shell::Session& session, const QString& path,
          const QString& title = QStringLiteral("Projects"));
// Opens an existing database and loads its outline.
bool openAndLoad(shell::Session& session, const QString& path);
// Adds a branch as a structure command would (outline, node record, save rule).
outline::Node* addBranch(shell::Session& session, const QString& parentKey, const QString& key,
                         const QString& title);
// A database file in dir with a root titled rootTitle and the branches given as (parent key,
// key, title), the parent's key empty for the root; with automatic pictures (folder, note,
// picture 4 when selected) unless selectablePictures.
struct BranchSpec
{
    QString parentKey;
    QString key;
    QString title;
};
QString makeDatabase(const TempDir& dir, const QString& name, const QString& rootTitle,
                     const QList<BranchSpec>& branches, bool selectablePictures = false);

// The stored structure text.
QString storedTree(shell::Session& session, const QString& key = QStringLiteral("~DocsTree"));

// A test on a newly seeded database: dir, parts, the session s and the file path. The root
// is unsorted when rootSorted is false (the order of adding then shows).
struct SeededFixture : ::testing::Test
{
    TempDir dir;
    SessionParts parts;
    shell::Session& s = *parts.session;
    QString path;

    void seedDatabase(const QString& title = QStringLiteral("Projects"), bool rootSorted = true)
    {
        path = dir.file(QStringLiteral("notes.xrd"));
        ASSERT_TRUE(seed(s, path, title));
        if (!rootSorted)
            s.outline.setSorted(s.outline.item(1), false);
        parts.dialogs.clear();
    }
    void SetUp() override { seedDatabase(); }
};

} // namespace quillmar::test
