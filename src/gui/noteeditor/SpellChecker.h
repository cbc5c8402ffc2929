#pragma once
// Hunspell with the en_US dictionary and the program's custom dictionary file (one word a
// line) of words the user added.

#include <QString>
#include <QStringList>
#include <memory>

class Hunspell;

namespace quillmar::gui {

class SpellChecker
{
public:
    // customDictionary: the file of added words; created when the first word is added.
    explicit SpellChecker(const QString& customDictionary);
    ~SpellChecker();

    bool isAvailable() const { return engine != nullptr; }
    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    // Accepts the word from now on (not written to the file).
    void accept(const QString& word);
    // Accepts the word and keeps it in the custom dictionary file.
    void addToDictionary(const QString& word);

    // The words the program always accepts (its own names and terms).
    static QStringList programWords();
    static QString defaultDictionaryFolder();

private:
    std::unique_ptr<Hunspell> engine;
    QString customFile;
};

} // namespace quillmar::gui
