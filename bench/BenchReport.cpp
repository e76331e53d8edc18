/*
 * Helpers for benchmarks: they force offscreen drawing, print results as tab-separated RESULT
 * lines, read CPU and wall clocks, and take the median and mean of samples.
 */
#include "bench/BenchReport.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <unistd.h>

namespace benchreport {

void preferOffscreen()
{
    // A platform that is already set is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

void result(const QString& group, const QString& name, double value, const QString& unit)
{
    std::printf("RESULT\t%s\t%s\t%.6g\t%s\n", qPrintable(group), qPrintable(name), value, qPrintable(unit));
    // Each line is flushed at once, so a process reading the pipe sees every result as soon as it
    // is printed.
    std::fflush(stdout);
}

namespace {

double clockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

double processCpuSeconds()
{
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double procStatCpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces; the fields we want follow its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the whole line (utime, stime) are 12 and 13 here.
    if (fields.size() < 14)
        return 0;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    // Ticks are converted to seconds. For example, 250 ticks at 100 ticks per second gives 2.5 s.
    // If the file cannot be read or is too short, the result is 0.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double wallSeconds()
{
    return clockSeconds(CLOCK_MONOTONIC);
}

long long realtimeNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // The vector is a copy, so sorting it leaves the caller's samples unchanged. For example,
    // {3,1,4,2} sorts to 1,2,3,4, mid is 2, and the median is (2+3)/2 = 2.5. An empty vector gives
    // 0.
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double mean(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

} // namespace benchreport
