// A measurement made beside the event loop: the loop keeps turning while the
// work runs, the results come back on the job's thread, a cancel stops the
// work at its next checkpoint and leaves no results, the work's long steps
// (the range copied from the history, medians over days of samples) have
// checkpoints, and checkpoints outside a job do nothing.

#include "analysis/HistoryInput.h"
#include "analysis/MeasurementJob.h"
#include "analysis/ReadingHistory.h"
#include "analysis/SeriesMath.h"
#include "analysis/WorkCheckpoint.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using analysis::MeasurementJob;
using analysis::MeasurementResult;

Q_DECLARE_METATYPE(std::vector<analysis::MeasurementResult>)

class TestMeasurementJob : public QObject {
    Q_OBJECT
private slots:
    void theEventLoopTurnsWhileTheWorkRuns();
    void aCancelStopsTheWorkAndLeavesNoResult();
    void aCancelAfterTheWorkEndedStillLeavesNoResult();
    void longStepsStopAtACancel_data();
    void longStepsStopAtACancel();
    void checkpointsOutsideAJobDoNothing();
};

// The work waits for three ticks of a timer of the job's thread: it can only
// end if that thread's event loop keeps turning meanwhile.
void TestMeasurementJob::theEventLoopTurnsWhileTheWorkRuns()
{
    MeasurementJob job;
    QSignalSpy finished(&job, &MeasurementJob::finished);
    QSignalSpy ended(&job, &MeasurementJob::ended);
    QSignalSpy progressed(&job, &MeasurementJob::progressed);
    QSemaphore ticks;
    std::atomic<QThread*> workedOn = nullptr;
    QVERIFY(job.start([&] {
        workedOn = QThread::currentThread();
        analysis::WorkScope::stage(0, 2);
        ticks.acquire(3);
        analysis::WorkScope::stage(1, 2);
        analysis::checkpoint(1, 2);
        MeasurementResult r;
        r.note = QStringLiteral("done");
        return std::vector<MeasurementResult>{r};
    }));
    QVERIFY(job.running());
    QVERIFY(!job.start([] { return std::vector<MeasurementResult>{}; })); // one at a time
    int fired = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        ++fired;
        ticks.release();
    });
    timer.start(1);
    QVERIFY(ended.wait(20'000));
    timer.stop();
    QVERIFY(fired >= 3);
    QVERIFY(workedOn.load() != QThread::currentThread());
    QCOMPARE(finished.count(), 1);
    const auto results = finished.front().front().value<std::vector<MeasurementResult>>();
    QCOMPARE(results.size(), std::size_t(1));
    QCOMPARE(results.front().note, QStringLiteral("done"));
    // Progress grows and reaches the second stage.
    QVERIFY(!progressed.isEmpty());
    QCOMPARE(progressed.back().front().toInt(), 75);
    for (qsizetype i = 1; i < progressed.size(); ++i)
        QVERIFY(progressed[i].front().toInt() > progressed[i - 1].front().toInt());
    QVERIFY(!job.running());
}

// Work that would run for ever unless its checkpoint stops it.
void TestMeasurementJob::aCancelStopsTheWorkAndLeavesNoResult()
{
    MeasurementJob job;
    QSignalSpy finished(&job, &MeasurementJob::finished);
    QSignalSpy ended(&job, &MeasurementJob::ended);
    std::atomic<bool> started = false;
    std::atomic<bool> returned = false;
    QVERIFY(job.start([&] {
        started = true;
        for (std::size_t i = 0;; ++i)
            analysis::checkpointEvery(i, std::size_t(1) << 62);
        returned = true;
        return std::vector<MeasurementResult>{};
    }));
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 20'000);
    job.cancel();
    QVERIFY(ended.wait(20'000));
    QVERIFY(!job.running());
    QVERIFY(!returned.load());
    QCOMPARE(finished.count(), 0);

    // The job is ready for the next one.
    QVERIFY(job.start([] { return std::vector<MeasurementResult>(2); }));
    QVERIFY(ended.wait(20'000));
    QCOMPARE(finished.count(), 1);
}

// Work that ends before its cancel is seen: its results, already on their
// way, are dropped all the same.
void TestMeasurementJob::aCancelAfterTheWorkEndedStillLeavesNoResult()
{
    MeasurementJob job;
    QSignalSpy finished(&job, &MeasurementJob::finished);
    QSignalSpy ended(&job, &MeasurementJob::ended);
    std::atomic<bool> returned = false;
    QVERIFY(job.start([&] {
        returned = true;
        return std::vector<MeasurementResult>(1);
    }));
    while (!returned.load())
        QThread::yieldCurrentThread();
    job.cancel();
    QVERIFY(ended.wait(20'000));
    QCOMPARE(finished.count(), 0);
}

void TestMeasurementJob::longStepsStopAtACancel_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("the range copied from a snapshot of the history") << 0;
    QTest::newRow("a median of many values") << 1;
    QTest::newRow("a quartile of many values") << 2;
}

// Each step on its own, in work already cancelled: it must not run to its end.
void TestMeasurementJob::longStepsStopAtACancel()
{
    QFETCH(int, step);
    ReadingHistory history;
    std::vector<double> values;
    for (int i = 0; i < 400'000; ++i) {
        history.waveform({i % 1000, 20 * i});
        values.push_back(double((i * 7) % 1001));
    }
    const ReadingHistory::Snapshot snapshot = history.snapshot();
    const std::atomic<bool> cancelled = true;
    const analysis::WorkScope scope(cancelled, {});
    bool stopped = false;
    try {
        switch (step) {
        case 0: analysis::runInputFromHistory(snapshot, history.firstMs(), history.lastMs()); break;
        case 1: analysis::medianOf(values); break;
        case 2: analysis::quantileOf(values, 0.25); break;
        }
    } catch (const analysis::WorkCancelled&) {
        stopped = true;
    }
    QVERIFY(stopped);
}

void TestMeasurementJob::checkpointsOutsideAJobDoNothing()
{
    analysis::WorkScope::stage(1, 2);
    for (std::size_t i = 0; i < 3; ++i)
        analysis::checkpoint(i, 3);
    analysis::stopIfCancelled();
}

QTEST_GUILESS_MAIN(TestMeasurementJob)
#include "test_measurement_job.moc"
