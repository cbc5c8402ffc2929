#pragma once
#include <QString>

namespace quillmar::shell {

// The product name used in messages, and the program title used as every caption.
inline QString ProductName()
{
    return QStringLiteral("Quillmar");
}
inline QString ProgramTitle()
{
    return QStringLiteral("Quillmar v1.20");
}

} // namespace quillmar::shell
