// The byte pacer on a made-up clock: however often or late the loop wakes,
// no second carries more than 9600 baud's worth of bytes, and a loop that
// wakes often enough gets the full rate.

#include "board_sim/BytePacer.h"

#include <QTest>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using boardsim::BytePacer;

class TestSimPacer : public QObject {
    Q_OBJECT

private slots:
    void neverFasterThanTheLine_data();
    void neverFasterThanTheLine();
    void burstAfterIdleIsOneFifo();
};

void TestSimPacer::neverFasterThanTheLine_data()
{
    QTest::addColumn<int>("wakeEveryMs");
    QTest::addColumn<int>("leastPerSecond"); // over the whole run

    QTest::newRow("every millisecond") << 1 << 950;
    QTest::newRow("every 10 ms") << 10 << 950;
    QTest::newRow("every 33 ms") << 33 << 0;
    QTest::newRow("late, every 1.5 s") << 1500 << 0;
}

void TestSimPacer::neverFasterThanTheLine()
{
    QFETCH(int, wakeEveryMs);
    QFETCH(int, leastPerSecond);

    const BytePacer::Clock::time_point start{};
    BytePacer pacer(start);
    struct Write {
        std::chrono::milliseconds at;
        std::size_t count;
    };
    std::vector<Write> writes;
    std::size_t total = 0;
    const auto runLength = 10s;
    for (auto t = std::chrono::milliseconds(wakeEveryMs); t <= runLength; t += std::chrono::milliseconds(wakeEveryMs)) {
        // Always more to send than the line takes.
        const std::size_t n = pacer.allowance(start + t);
        pacer.recordWrite(start + t, n);
        writes.push_back({t, n});
        total += n;
    }

    // Every closed one-second window ending at a write.
    std::size_t first = 0;
    std::size_t inWindow = 0;
    for (const Write& end : writes) {
        inWindow += end.count;
        while (writes[first].at < end.at - 1s)
            inWindow -= writes[first++].count;
        QVERIFY2(inWindow <= BytePacer::kBytesPerSecond, qPrintable(QString::number(inWindow)));
    }
    QVERIFY2(total >= std::size_t(leastPerSecond) * 10, qPrintable(QString::number(total)));
}

void TestSimPacer::burstAfterIdleIsOneFifo()
{
    const BytePacer::Clock::time_point start{};
    BytePacer pacer(start);
    QCOMPARE(pacer.allowance(start), std::size_t(0));
    QCOMPARE(pacer.allowance(start + 10s), std::size_t(BytePacer::kFifoBytes));
    pacer.recordWrite(start + 10s, 10);
    // The rest of the FIFO is still there; nothing more until time passes.
    QCOMPARE(pacer.allowance(start + 10s), std::size_t(BytePacer::kFifoBytes - 10));
    // 5 ms at 960 bytes a second is 4.8 bytes.
    QCOMPARE(pacer.allowance(start + 10s + 5ms), std::size_t(BytePacer::kFifoBytes - 10 + 4));
}

QTEST_GUILESS_MAIN(TestSimPacer)
#include "test_sim_pacer.moc"
