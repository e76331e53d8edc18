#pragma once
// What every benchmark program prints and measures with.
//
// Each figure is one line "RESULT<TAB>group<TAB>name<TAB>value<TAB>unit", so
// scripts/bench.sh can gather them from all programs into one table; the
// programs print nothing else to standard output.

#include <QString>

#include <vector>

namespace benchreport {

// Runs the program on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise. Call before the QApplication is made.
void preferOffscreen();

void result(const QString& group, const QString& name, double value, const QString& unit);

// CPU time of this process, all threads, user and system.
double processCpuSeconds();
// The same as the kernel accounts it in /proc/self/stat (utime + stime), in
// seconds; coarse (clock ticks) but what `top` and the scripts see.
double procStatCpuSeconds();
// Monotonic wall-clock time in seconds.
double wallSeconds();
// CLOCK_REALTIME in nanoseconds, to compare with a time stamp taken by
// another process.
long long realtimeNanoseconds();

double median(std::vector<double> values);
double mean(const std::vector<double>& values);

} // namespace benchreport
