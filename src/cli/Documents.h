#pragma once
// What the program's own commands make of themselves besides --help: the bash completion
// script and the manual page (roff), so that neither can drift from the commands.

#include "Verb.h"

#include <QString>

namespace quillmar::cli {

// A bash completion function for quillmar-cli: the commands, then each command's options, and
// file names elsewhere.
QString BashCompletion(const VerbList& verbs);
// The manual page quillmar-cli(1) in roff.
QString ManualPage(const VerbList& verbs);

} // namespace quillmar::cli
