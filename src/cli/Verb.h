#pragma once
// One quillmar-cli command: its name, its arguments, what it does, its options and what it
// runs. The program's --help and each command's --help are made from these.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace quillmar::cli {

// An option, written "--name"; a valueName makes it take a value.
struct Option
{
    QString name;
    QString valueName;
    QString description;
    bool required = false;
};

// What the command line gave a command: its positional arguments and its options by their
// "--name" (a flag's value is empty).
class Args
{
public:
    QStringList positional;
    QString errorText() const { return error; }
    bool has(const QString& option) const { return values.contains(option); }
    QString value(const QString& option) const { return values.value(option); }
    // The value as a whole number within [min, max]; false (with errorText) otherwise.
    bool number(const QString& option, long long min, long long max, long long* out);

private:
    friend class Verb;
    QHash<QString, QString> values;
    QString error;
};

class Verb
{
public:
    virtual ~Verb() = default;
    virtual QString name() const = 0;
    // The arguments as the usage line shows them, e.g. "FILE --at PATH [--keys]".
    virtual QString usage() const = 0;
    virtual QString summary() const = 0;
    virtual QList<Option> options() const = 0;
    // options() and what every command takes (--quiet).
    QList<Option> allOptions() const;
    // 0 done, 1 refused or failed, 2 bad usage (check: a file that is not a notes database).
    virtual int run(Args& args) = 0;

    // Parses the arguments after the command's name, checks that FILE and the required
    // options are there, and runs it; --help shows helpText().
    int main(const QStringList& arguments);
    QString helpText() const;

protected:
    // "quillmar-cli: usage: NAME USAGE" on stderr; returns 2.
    int usageError() const;
};

using VerbList = std::vector<std::unique_ptr<Verb>>;
// Every command, in the order --help lists them.
VerbList AllVerbs();

// The --password-file option every command that opens a database takes.
Option PasswordFileOption();
// The --passphrase-file option of commands that read notes: the passphrase of protected
// branches (never on the command line, where other users see it).
Option PassphraseFileOption();

} // namespace quillmar::cli
