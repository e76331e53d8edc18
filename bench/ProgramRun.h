#pragma once
// The program run as an operator runs it, as a process of its own: its exit
// status, wall time and peak memory (the child's maximum resident set, from
// wait4(), which reports the one child alone).

#include <QString>
#include <QStringList>

namespace benchreport {

struct ProgramRun {
    int status = -1; // -1: did not start or did not exit by itself
    double seconds = 0;
    double peakMb = 0;
};

// `program` on `args`, its standard output to `outputFile` if given (else
// discarded); standard error is passed on.
ProgramRun runProgram(const QString& program, const QStringList& args, const QString& outputFile = {});

} // namespace benchreport
