#pragma once
// What this test process uses: resident memory and CPU time. For sanity
// bounds against runaway growth and busy loops, not for speed goals.

#include <QFile>

#include <chrono>
#include <sys/resource.h>

// VmRSS from /proc/self/status, in kilobytes; -1 where there is no /proc.
inline qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// User plus system time of every thread of this process so far.
inline std::chrono::microseconds cpuTimeUsed()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros
        = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// ASan keeps freed blocks in quarantine, so resident memory says nothing
// about the program's own growth in a sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif
