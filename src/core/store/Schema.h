/*
 * Holds the exact spelling of the notes table, its columns and its reserved record keys, for code
 * that builds SQL or looks records up. The table name and the favorites marker come from
 * functions; the others are inline constants, one object each for the whole program. Those are
 * built at program start, so static initialisers in other units should not count on them.
 */
#pragma once
// The notes database table, its fields and the keys of its special records.

#include <QString>
#include <QStringList>

namespace quillmar::store {

inline QString NotesTable()
{
    // ReadRecordKeys puts this into its SELECT without quoteIdentifier, so the name must be one
    // that SQL takes bare.
    return QStringLiteral("DocumentsTreeNodes");
}

namespace Field {
// These must match the columns of existing databases. RecordSet ignores case, but a name it cannot
// find makes setValue fail, while value() just reads as Null.
inline const QString NodeKeyValue = QStringLiteral("NodeKeyValue");
inline const QString NodeType = QStringLiteral("NodeType");
inline const QString NodeTitle = QStringLiteral("NodeTitle");
inline const QString NodeDocumentDescription = QStringLiteral("NodeDocumentDescription");
inline const QString NodeDocumentURL = QStringLiteral("NodeDocumentURL");
inline const QString NodeDocumentAttributes = QStringLiteral("NodeDocumentAttributes");
inline const QString NodeDocumentKeywords = QStringLiteral("NodeDocumentKeywords");
inline const QString NodeCreateDateTime = QStringLiteral("NodeCreateDateTime");
inline const QString NodeLastModDateTime = QStringLiteral("NodeLastModDateTime");
inline const QString NodeLockedDateTime = QStringLiteral("NodeLockedDateTime");
inline const QString NodeExclusivePassword = QStringLiteral("NodeExclusivePassword");
inline const QString NodeModifyPassword = QStringLiteral("NodeModifyPassword");
inline const QString NodeReadPassword = QStringLiteral("NodeReadPassword");
inline const QString NodeUpdatePassword = QStringLiteral("NodeUpdatePassword");
inline const QString NodeUserFields = QStringLiteral("NodeUserFields");
inline const QString NodeTreeLinksValue = QStringLiteral("NodeTreeLinksValue");
inline const QString NodeKeysValue = QStringLiteral("NodeKeysValue");
// Transfer file columns.
inline const QString ParentKeyValue = QStringLiteral("ParentKeyValue");
inline const QString NodeTagValue = QStringLiteral("NodeTagValue");
inline const QString NodeImageValue = QStringLiteral("NodeImageValue");
inline const QString NodeSortValue = QStringLiteral("NodeSortValue");
inline const QString NodeTextRTFValue = QStringLiteral("NodeTextRTFValue");
} // namespace Field

// Fields every notes database must have for the program to work on it.
QStringList RequiredNotesFields();

namespace SpecialKey {
// ReadRecordKeys has no WHERE clause, so records with these keys come back among the others. This
// key is also the beginning of the next five: compare whole keys, not prefixes.
inline const QString DocsTree = QStringLiteral("~DocsTree");
inline const QString DocsTreeBAK = QStringLiteral("~DocsTreeBAK");
inline const QString DocsTreeLocking = QStringLiteral("~DocsTreeLocking");
inline const QString DocsTreeSTI = QStringLiteral("~DocsTreeSTI");
inline const QString DocsTreeDevelopment = QStringLiteral("~DocsTreeDevelopment~");
inline const QString DocsTreePrefs = QStringLiteral("~DocsTreePrefs");
inline const QString ZephiAccessList = QStringLiteral("~~ZephiAccessList~~");
} // namespace SpecialKey

// List marker of favorites rows.
inline QString FavoritesMarker()
{
    // Not the same text as SpecialKey::ZephiAccessList: "Access" stands twice here, so one cannot
    // replace the other.
    return QStringLiteral("~~ZephiAccessAccessList~~");
}

} // namespace quillmar::store
