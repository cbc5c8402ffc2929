#pragma once
// Adding one branch to the outline: the rules every new branch passes (title length, the
// root has no siblings, no two children with one title), its node and its record, and the
// store the save rule asks for. The branch commands and the note's "keep both" add through it.

#include "Outcome.h"

#include <QString>

namespace quillmar::editing {

// Where a new branch goes from the current node: inside (as its last child), just below or
// just above it. Other values (the outline's modifier combinations) add inside but, like a
// sibling, are refused at the root.
constexpr int kAddInside = 0;
constexpr int kAddBelow = 1;
constexpr int kAddAbove = 2;

struct NewBranch
{
    QString title;
    int addOption = kAddInside;
    int picture = 0;             // below 1: the note picture
    bool placementNotice = true; // tell that a sorted parent places it
};

// "You cannot perform this operation on the 'Root' of the tree!"
QString RootRefusalText();

// The characters a title typed by the user may not hold, and the notice the title dialogs
// show when one is typed (they remove it).
QString ReservedTitleCharacters();
QString ReservedCharacterNotice(QChar c);
// Why a title the user gave cannot be a branch's: not supplied, a reserved character, more
// than 999 characters; empty when it can.
QString TitleRefusal(const QString& title);
QString TooLongTitleText();

// A title the outline can store (at most 999 characters); the user is told otherwise under
// heading.
bool TitleFits(shell::Session& session, const QString& title, const QString& heading);

// The text a title is shown with: a title ending in a three-letter extension (".txt") is
// shown without it; an empty result shows the key.
QString DisplayText(const QString& title, const QString& key);

// Adds the branch next to or inside the current node, makes it current and stores by the
// save rule. Done when the branch was added.
shell::Result AddNewNodeToTree(shell::Session& session, const NewBranch& branch);

} // namespace quillmar::editing
