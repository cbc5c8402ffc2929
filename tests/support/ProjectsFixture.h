#pragma once
// A seeded database "Projects" whose outline holds five branches, two of them with branches
// below (keys K2 to K6), shown with the standard pictures.

#include "SessionFixture.h"
#include "session/TreeImages.h"

namespace quillmar::test {

struct ProjectsFixture : SeededFixture
{
    QString root;

    void SetUp() override
    {
        seedDatabase(QStringLiteral("Projects"), false);
        root = s.outline.item(1)->key();
        s.UserSelectableImages = false;
        addBranch(s, root, QStringLiteral("K2"), QStringLiteral("b"));
        addBranch(s, root, QStringLiteral("K3"), QStringLiteral("a"));
        addBranch(s, QStringLiteral("K2"), QStringLiteral("K4"), QStringLiteral("z"));
        addBranch(s, QStringLiteral("K2"), QStringLiteral("K5"), QStringLiteral("y"));
        addBranch(s, QStringLiteral("K4"), QStringLiteral("K6"), QStringLiteral("deep"));
        editing::UpdateImagesOnTree(s);
        parts.dialogs.clear();
    }
    outline::Node* n(const char* key) { return s.outline.item(QString::fromLatin1(key)); }
    QStringList children(const char* key)
    {
        QStringList t;
        for (const auto* c : n(key)->childList())
            t << c->text();
        return t;
    }
};

} // namespace quillmar::test
