#pragma once
// The program-wide state of one open copy of the program, grouped by subsystem, with the
// ports it talks through. Passed by reference; two Sessions on one file play two computers.

#include "Clock.h"
#include "Messages.h"
#include "StatusDisplay.h"
#include "content/NoteEditor.h"
#include "outline/Outline.h"
#include "store/NotesStore.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace quillmar::shell {

struct Ports
{
    Dialogs& dialogs;
    StatusDisplay& status;
    content::NoteEditor& editor;
    Clock& clock;
    RandomSource& random;
    QString programFolder;
};

class Session
{
public:
    explicit Session(const Ports& ports);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Messages messages;
    StatusDisplay& status;
    content::NoteEditor& editor;
    Clock& clock;
    RandomSource& random;

    // Store.
    store::NotesStore store;

    // Outline and its persistence.
    outline::Outline outline;
    outline::Node* currentNode = nullptr;
    QStringList KeyList;
    bool BranchHasSubBranches = false;
    int TreeChangeCount = 0;
    int SaveTreeEveryN = 1;
    double TreeStamp = 0;
    // Key of the node that was current at the last store, read with the structure text.
    QString StoredPositionKey;
    // The stored structure and its backup were both damaged: the outline holds only what
    // could be read, and is never stored over them.
    bool TreeDamaged = false;

    // Pictures: user-selectable images on or off.
    bool UserSelectableImages = false;
    // The "Get Latest View Of Tree" menu is shown (multi-user use).
    bool LatestViewMenuShown = false;

    // Note content.
    bool EditsPending = false;
    bool NoteLoaded = false;
    bool OutlineBusy = false;
    // The information values of the current branch.
    QString InfoDescription;
    QString InfoURL;
    QString InfoAttributes;

    // Database lock.
    double LockStamp = 0;
    double StoredTreeStamp = 0;
    std::optional<double> RejectedStoredStamp;
    std::optional<double> RejectedOwnStamp;

    // The contents list: "000 " + full path per branch, in pre-order.
    QStringList Contents;

    // Called after a node becomes current through the outline's click handling; the window
    // sets it to refresh its own controls.
    std::function<void(outline::Node*)> afterNodeClick;
};

} // namespace quillmar::shell
