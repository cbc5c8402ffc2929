/*
 * Wraps a Hunspell engine that is loaded once, in the constructor, and then given the program's
 * own words and those in the custom file. Without the dictionary files the engine stays null:
 * every word then counts as correct and there are no suggestions, so callers need no check of
 * their own.
 */
#include "SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <hunspell.hxx>

namespace quillmar::gui {

QString SpellChecker::defaultDictionaryFolder()
{
    const QString overridden = qEnvironmentVariable("QUILLMAR_DICTIONARY_DIR");
    return overridden.isEmpty() ? QStringLiteral("/usr/share/hunspell") : overridden;
}

QStringList SpellChecker::programWords()
{
    // The space ending the first literal keeps "https" and "Ctrl+D" apart once the two are joined.
    return QStringLiteral("Quillmar Quillmar's Spellcheck spellcheck http https "
                          "Ctrl+D Cedrilla Dunmarel Dunmarel's WordPad Favorities")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

SpellChecker::SpellChecker(const QString& customDictionary) : customFile(customDictionary)
{
    const QDir folder(defaultDictionaryFolder());
    const QString aff = folder.filePath(QStringLiteral("en_US.aff"));
    const QString dic = folder.filePath(QStringLiteral("en_US.dic"));
    if (!QFile::exists(aff) || !QFile::exists(dic))
        return;
    engine = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                        QFile::encodeName(dic).constData());
    for (const QString& w : programWords())
        accept(w);
    QFile file(customFile);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString word = in.readLine().trimmed();
            if (!word.isEmpty())
                accept(word);
        }
    }
}

// Defined here because the header only forward-declares Hunspell, and unique_ptr needs the
// complete type to delete it.
SpellChecker::~SpellChecker() = default;

bool SpellChecker::isCorrect(const QString& word) const
{
    if (!engine || word.isEmpty())
        return true;
    return engine->spell(word.toStdString());
}

QStringList SpellChecker::suggestions(const QString& word) const
{
    QStringList list;
    if (!engine)
        return list;
    for (const std::string& s : engine->suggest(word.toStdString()))
        list << QString::fromStdString(s);
    return list;
}

void SpellChecker::accept(const QString& word)
{
    // Changes only the engine in memory, so the word is gone with this object unless it is also in
    // the custom file.
    if (engine)
        engine->add(word.toStdString());
}

void SpellChecker::addToDictionary(const QString& word)
{
    // Comes first, so the word counts for this session even when there is no custom file or it
    // can't be opened.
    accept(word);
    if (customFile.isEmpty())
        return;
    // Opening for append creates a missing file but not its folder.
    QDir().mkpath(QFileInfo(customFile).absolutePath());
    QFile file(customFile);
    if (file.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&file) << word << '\n';
}

} // namespace quillmar::gui
