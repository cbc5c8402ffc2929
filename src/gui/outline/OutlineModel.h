#pragma once
// Shows an Outline to Qt views. It only translates the outline's before/after notices into
// the model's signals; the outline stays the one copy of the shape.

#include "model/Outline.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <functional>
#include <optional>
#include <vector>

namespace quillmar::gui {

class OutlineModel : public QAbstractItemModel, private outline::OutlineObserver
{
    Q_OBJECT
public:
    enum Roles { KeyRole = Qt::UserRole + 1, SelectedImageRole, ProtectedRole };

    // The outline must outlive the model.
    explicit OutlineModel(outline::Outline& outline, QObject* parent = nullptr);
    ~OutlineModel() override;

    // Pictures by 1-based index, as the outline's picture numbers count.
    void setPictures(const std::vector<QIcon>& icons);
    const std::vector<QIcon>& branchPictures() const { return pictures; }

    // Whether a branch's note is protected, by its key (nullopt: it cannot be told now). A
    // protected branch's picture carries a padlock. Answers are kept until forgetProtection();
    // after one that could not be told nothing more is asked until then, so that another copy's
    // long write never holds up the painting of every row.
    using ProtectionLookup = std::function<std::optional<bool>(const QString& key)>;
    void setProtectionLookup(ProtectionLookup lookup);
    void forgetProtection();

    QModelIndex indexOf(const outline::Node* node) const;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    outline::Node* nodeAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

Q_SIGNALS:
    // A node's expansion changed in the outline; views follow it.
    void expansionChanged(const QModelIndex& index, bool expanded);

private:
    void aboutToInsert(outline::Node* parent, int row) override;
    void inserted(outline::Node* node) override;
    void aboutToRemove(outline::Node* node) override;
    void removed() override;
    void aboutToReorder(outline::Node* parent) override;
    void reordered(outline::Node* parent) override;
    void changed(outline::Node* node) override;
    void aboutToReset() override;
    void reset() override;

    bool isProtected(const outline::Node* node) const;
    QIcon padlocked(int image, int selected, const QIcon& icon) const;

    outline::Outline& tree;
    std::vector<QIcon> pictures;
    ProtectionLookup protectionLookup;
    mutable QHash<QString, bool> protectedKeys;
    mutable bool protectionUnknown = false;
    mutable QHash<qint64, QIcon> padlockedIcons;
    QModelIndexList reorderOld;
    // Between aboutToReset and reset: the outline's nodes are being replaced.
    bool resetting = false;
    std::vector<outline::Node*> reorderNodes;
};

} // namespace quillmar::gui
