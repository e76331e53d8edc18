#pragma once
// A capture of the board simulator's gas bench, made in-process: the
// generator's bytes recorded as a PC reads them (in bunches, every 40 to
// 120 ms), with markers where the test sets them. The truth it was given is
// what the analysis of the file must find.

#include "board_sim/BoardGenerator.h"
#include "record/CaptureFormat.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace gascapture {

struct Bench {
    std::string schedule = "0@0,5@10,0@20,5@30";
    double riseMs = 300;
    double noiseMmhg = 0;
    double seconds = 40;
    std::vector<std::pair<std::uint32_t, QString>> markers; // ms, text
    int breathsPerMinute = 15;
    std::optional<boardsim::BreathRatio> breathing; // the breath simulator's square wave
};

// The breath simulator at work for `hours`: 5 % CO2 chopped at 15 a minute
// (1:2), 150 ms rise, 0.3 mmHg noise; a step every second or two, the most
// work for the analysis. The benchmarks' long captures.
inline Bench breathSimulatorHours(double hours)
{
    Bench bench;
    bench.schedule.assign(1, '5'); // 5 % throughout
    bench.riseMs = 150;
    bench.noiseMmhg = 0.3;
    bench.seconds = hours * 3600;
    bench.breathing = boardsim::BreathRatio{1, 2};
    return bench;
}

inline QByteArray make(const Bench& bench)
{
    boardsim::BoardSettings settings;
    settings.seed = 5;
    boardsim::GasSettings gas;
    std::string error;
    gas.schedule = *boardsim::parseGasSchedule(bench.schedule, error);
    gas.riseMs = bench.riseMs;
    gas.noiseMmhg = bench.noiseMmhg;
    gas.breathing = bench.breathing;
    settings.gas = gas;
    settings.breathsPerMinute = bench.breathsPerMinute;
    boardsim::BoardGenerator board(settings);

    QByteArray file;
    capture::Header header;
    header.startWallMs = 1'765'000'000'000;
    header.port = QStringLiteral("COM3");
    header.device = QStringLiteral("/dev/ttyUSB0");
    header.programVersion = QStringLiteral("test");
    capture::appendHeader(file, header);

    std::mt19937 random(3);
    std::uniform_int_distribution<int> readEveryMs(40, 120);
    boardsim::Bytes bytes;
    std::uint32_t readMs = 0;
    std::size_t nextMarker = 0;
    file.reserve(qsizetype(bench.seconds * 400));
    while (readMs < bench.seconds * 1000) {
        readMs += static_cast<std::uint32_t>(readEveryMs(random));
        while (nextMarker < bench.markers.size() && bench.markers[nextMarker].first <= readMs) {
            capture::appendMarker(file, bench.markers[nextMarker].first, bench.markers[nextMarker].second);
            ++nextMarker;
        }
        bytes.clear();
        board.generateUntil(boardsim::SimTime(std::int64_t(readMs) * 1000), bytes);
        // A record holds a bounded number of bytes.
        for (std::size_t at = 0; at < bytes.size(); at += 200) {
            const std::size_t n = std::min<std::size_t>(200, bytes.size() - at);
            capture::appendRecord(file, capture::Direction::In, readMs,
                                  QByteArrayView(reinterpret_cast<const char*>(bytes.data() + at), qsizetype(n)));
        }
    }
    return file;
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(bytes) == bytes.size();
}

} // namespace gascapture
