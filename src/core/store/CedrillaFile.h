#pragma once
// The Cedrilla transfer file: table Cedrilla32XTPro of a copy of "QX2KP Xfer Template.xtt",
// written only. One row per node, the branch's top node first and every node before the
// nodes below it.
//
// Pure file work: no session, no outline, no user messages. Errors come back as text.

#include <QString>
#include <vector>

namespace quillmar::transfer {

struct CedrillaRow
{
    QString parentKey;
    QString key;
    QString title;
    QString tag;
    QString richText;
    int image = 0;
    bool sorted = false;
};

// Replaces path by a copy of templatePath holding rows, written in one transaction. Returns
// an empty text when written; otherwise why not, and nothing is left at path.
QString WriteCedrillaFile(const QString& templatePath, const QString& path,
                          const std::vector<CedrillaRow>& rows);

} // namespace quillmar::transfer
