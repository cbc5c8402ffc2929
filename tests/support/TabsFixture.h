#pragma once
// A session with a settings store of its own, and databases made on request: the known
// databases, their tabs and the start-up choice.

#include "SessionFixture.h"
#include "store/SettingsStore.h"

namespace quillmar::test {

struct TabsFixture : ::testing::Test
{
    TempDir dir;
    TempDir config;
    shell::SettingsStore settings{config.path()};
    SessionParts parts;
    shell::Session& s = *parts.session;

    void SetUp() override { s.settings = &settings; }

    QString make(const QString& name)
    {
        const QString path = dir.file(name + QStringLiteral(".xrd"));
        SessionParts maker;
        seed(*maker.session, path, name);
        maker.session->store.CloseDatabase();
        return path;
    }
    QStringList captions()
    {
        QStringList list;
        for (const auto& t : std::as_const(s.DatabaseTabs))
            list << t.caption;
        return list;
    }
    int entries() { return int(settings.entries(QStringLiteral("Databases")).size()); }
};

} // namespace quillmar::test
