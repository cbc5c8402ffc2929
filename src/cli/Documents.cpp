/*
 * Turns the list of verbs into two texts, a bash completion script and a roff manual page. Both
 * functions walk the same VerbList and ask each verb for its name and allOptions(); the page also
 * takes usage, summary and option descriptions. They keep no state and return the finished text to
 * the caller. Text that comes from the verbs passes through roff() before it enters the page,
 * while the fixed parts are written with their escapes already in place.
 */
#include "Documents.h"

#include "ports/Product.h"

namespace quillmar::cli {

namespace {

// Text as roff prints it: backslashes doubled, a leading dot or quote kept from being a request.
QString roff(QString text)
{
    // Backslashes go first, because the later steps insert backslashes of their own that must not
    // be escaped again. The text a\b-c becomes a\eb\-c.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // roff takes a dot or quote as a request only at the start of a line, so each line is looked
    // at by itself. The \& put in front prints nothing: .xrd becomes \&.xrd and still shows as
    // .xrd.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString BashCompletion(const VerbList& verbs)
{
    QStringList names;
    QString cases;
    for (const auto& verb : verbs) {
        names << verb->name();
        QStringList options{QStringLiteral("--help")};
        for (const Option& o : verb->allOptions())
            options << QStringLiteral("--") + o.name;
        // One arm of the bash case statement per verb. Both values go into a single arg() call, so
        // a percent sign inside either is not taken for a placeholder.
        cases +=
            QStringLiteral("        %1) opts=\"%2\" ;;\n").arg(verb->name(), options.join(' '));
    }
    return QStringLiteral(
               "# bash completion for quillmar-cli (made by quillmar-cli --completion bash)\n"
               "_quillmar_cli()\n"
               "{\n"
               "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" opts\n"
               "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
               "        COMPREPLY=($(compgen -W \"%1 --help --version\" -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "    case \"${COMP_WORDS[1]}\" in\n"
               "%2"
               "        *) opts=\"\" ;;\n"
               "    esac\n"
               "    if [[ \"$cur\" == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
               "    else\n"
               "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "    fi\n"
               "}\n"
               "complete -o filenames -F _quillmar_cli quillmar-cli\n")
        .arg(names.join(' '), cases);
}

QString ManualPage(const VerbList& verbs)
{
    QString page =
        QStringLiteral(".TH QUILLMAR\\-CLI 1 \"\" \"%1\" \"User Commands\"\n"
                       ".SH NAME\n"
                       "quillmar\\-cli \\- run Quillmar's commands on a notes database without a "
                       "window\n"
                       ".SH SYNOPSIS\n"
                       ".B quillmar\\-cli\n"
                       ".I COMMAND\n"
                       "[\\fIARGUMENTS\\fR]\n"
                       ".SH DESCRIPTION\n"
                       "Runs the commands of Quillmar, the outliner, on a notes database (.xrd): "
                       "for scripts, backups and tests. Confirmations are answered yes; messages "
                       "go to standard error. Branch paths are the titles from the root down "
                       "joined by \" ~ \".\n"
                       ".PP\n"
                       "\\fIFILE\\fR may also be a notes database on a PostgreSQL server, given "
                       "as \\fBpostgresql://\\fR\\fIUSER\\fR\\fB@\\fR\\fIHOST\\fR\\fB:\\fR"
                       "\\fIPORT\\fR\\fB/\\fR\\fIDATABASE\\fR\\fB?schema=\\fR\\fISCHEMA\\fR; "
                       "the password comes from ~/.pgpass or PGPASSWORD, never from the address.\n"
                       ".SH COMMANDS\n")
            .arg(roff(shell::ProgramTitle()));
    for (const auto& verb : verbs) {
        page += QStringLiteral(".TP\n.B ") + roff(verb->name()) + QLatin1Char(' ') +
                roff(verb->usage()) + QLatin1Char('\n') + roff(verb->summary()) + QLatin1Char('\n');
        for (const Option& o : verb->allOptions()) {
            // .RS moves the margin in so that the options sit under their command. The .RE after
            // each option moves it back, or the next entry would be indented further.
            page += QStringLiteral(".RS\n.TP\n.B \\-\\-") + roff(o.name);
            // An empty valueName marks a plain switch, so only its name is printed.
            if (!o.valueName.isEmpty())
                page += QStringLiteral(" \\fI") + roff(o.valueName) + QStringLiteral("\\fR");
            page += QLatin1Char('\n') + roff(o.description) + QStringLiteral("\n.RE\n");
        }
    }
    page += QStringLiteral(
        ".SH OPTIONS\n"
        ".TP\n.B \\-h, \\-\\-help\nShow the commands. \\fBquillmar\\-cli\\fR \\fICOMMAND\\fR "
        "\\fB\\-\\-help\\fR describes a command.\n"
        ".TP\n.B \\-\\-version\nShow the program's version.\n"
        ".SH EXIT STATUS\n"
        "0 on success, 1 when a command is refused or fails, 2 on bad usage.\n"
        ".SH SEE ALSO\n"
        ".BR quillmar (1)\n");
    return page;
}

} // namespace quillmar::cli
