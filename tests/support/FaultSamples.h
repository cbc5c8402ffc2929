#pragma once
// What the fault tables share: a fault as the test file layer takes it, and the calls it is
// tried at.

#include <QList>
#include <QString>

namespace quillmar::test {

// A fault: its kind and mode as the layer takes them, and at how many calls it is tried.
struct Fault
{
    const char* kind;
    const char* mode;
    const char* counted; // the kind of call whose count gives the range of N
    int samples;
    // The fault at the nth call, as QUILLMAR_TEST_FAULTS takes it (less the folder).
    QString at(long long n) const
    {
        return QStringLiteral("%1:%2:%3").arg(QLatin1String(kind)).arg(n).arg(QLatin1String(mode));
    }
};

// samples calls spread evenly over 1..total (every one with QUILLMAR_FAULT_SWEEP=all).
inline QList<int> CallsToTry(long long total, int samples)
{
    QList<int> ns;
    if (qEnvironmentVariable("QUILLMAR_FAULT_SWEEP") == QLatin1String("all"))
        samples = int(total);
    for (int i = 0; i < samples && total > 0; ++i) {
        const int n = samples == 1 ? 1 : 1 + int((total - 1) * i / (samples - 1));
        if (ns.isEmpty() || ns.last() != n)
            ns << n;
    }
    return ns;
}

} // namespace quillmar::test
