/*
 * Starts the program through QProcess but reaps it with wait4, which returns the exit status and
 * the child's resource usage in one call. Wall time spans from just before start to the reap.
 */
#include "bench/ProgramRun.h"

#include "bench/BenchReport.h"

#include <QProcess>

#include <sys/resource.h>
#include <sys/wait.h>

namespace benchreport {

ProgramRun runProgram(const QString& program, const QStringList& args, const QString& outputFile)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
    ProgramRun r;
    const double start = wallSeconds();
    p.start(program, args);
    // If the program fails to start, the result keeps status -1 and zero time and memory.
    if (!p.waitForStarted())
        return r;
    const pid_t pid = pid_t(p.processId());
    // Reaped here, not by QProcess, to have its own rusage.
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) == pid) {
        r.seconds = wallSeconds() - start;
        // Death by a signal counts as -1.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // On Linux ru_maxrss is in kilobytes, so 204800 becomes 200.
        r.peakMb = double(usage.ru_maxrss) / 1024;
    }
    // Gives QProcess a bounded wait to notice the child that has already been reaped.
    p.waitForFinished(1000);
    return r;
}

} // namespace benchreport
