#pragma once
// The structural changes this copy of the program made in this session, for undo and redo.
// Each entry says enough to make the opposite change as an ordinary command (by keys, never by
// pointers): the commands record what they did; the undo commands read it.

#include <QString>
#include <deque>

namespace quillmar::history {

enum class Kind { Add, Rename, Delete, Move, Copy, Sort };

struct Change
{
    Kind kind = Kind::Add;
    QString key{};   // the branch changed (for a copy: the copy's top)
    QString title{}; // its title when the change was made
    // Rename: the titles before and after.
    QString oldTitle{};
    QString newTitle{};
    // Move: where the branch was and where it went (its parent, and the branch it followed;
    // empty when it came first).
    QString fromParent{};
    QString fromAfter{};
    QString toParent{};
    QString toAfter{};
    // Delete (and an undone add or copy): the branch's entry in the trash.
    int trashId = 0;
    // Sort: the status before and after.
    bool sortedBefore = false;
    bool sortedAfter = false;
};

struct History
{
    static constexpr size_t kMost = 100;
    std::deque<Change> done;
    std::deque<Change> undone;
    // Set while an undo or redo runs: its own commands are not recorded.
    bool replaying = false;

    // A change made by a command: it can be undone; what was undone can no longer be redone.
    void record(Change change)
    {
        if (replaying)
            return;
        done.push_back(std::move(change));
        if (done.size() > kMost)
            done.pop_front();
        undone.clear();
    }
    void clear()
    {
        done.clear();
        undone.clear();
    }
};

} // namespace quillmar::history
