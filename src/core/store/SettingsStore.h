#pragma once
// The per-user settings: sections of named text values. A section keeps the order in which
// its names were first written (rewriting keeps the place; delete then write moves a name to
// the end). Kept in a small SQLite file, so a crash never leaves half a settings file.
// Location: $QUILLMAR_CONFIG_DIR, else the platform's per-user config folder.

#include "Database.h"
#include "SettingsCatalogue.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace quillmar::shell {

class SettingsStore
{
public:
    // folder empty: the default location.
    explicit SettingsStore(const QString& folder = QString());

    bool isOpen() const { return db.isOpen(); }
    QString path() const { return filePath; }

    QString value(const QString& section, const QString& name, const QString& fallback = {});
    bool contains(const QString& section, const QString& name);
    void setValue(const QString& section, const QString& name, const QString& value);
    void remove(const QString& section, const QString& name);
    // (name, value) pairs in the order the names were first written.
    QList<std::pair<QString, QString>> entries(const QString& section);

    // Convenience for section "Main".
    QString main(const QString& name, const QString& fallback = {})
    {
        return value(QStringLiteral("Main"), name, fallback);
    }
    void setMain(const QString& name, const QString& v)
    {
        setValue(QStringLiteral("Main"), name, v);
    }

    // Through the catalogue (SettingsCatalogue.h): the value or the key's default; a default
    // known only at run time; a flag in the key's convention ("Yes", or a number not 0).
    QString get(const SettingKey& key);
    QString get(const SettingKey& key, const QString& fallback);
    bool isOn(const SettingKey& key);
    void set(const SettingKey& key, const QString& value);
    void setOn(const SettingKey& key, bool on);

    static QString defaultFolder();

    // Called once, with the engine's words, the first time a setting cannot be written.
    std::function<void(const QString&)> onWriteFailure;

private:
    void writeFailed();

    store::Database db;
    QString filePath;
    bool failureTold = false;
};

} // namespace quillmar::shell
