// --analyze on a capture of the simulator's gas bench: the steps it was given
// come back with their rise and fall times, the marker before a step gives
// its delay; a capture that cannot be read ends with status 1 and one line.

#include "app/AnalysisCommands.h"
#include "tests/app/GasCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cmath>

class TestAnalyzeCapture : public QObject {
    Q_OBJECT

private slots:
    void reportsTheStepsItWasGiven_data();
    void reportsTheStepsItWasGiven();
    void unreadableCapture_data();
    void unreadableCapture();

private:
    QTemporaryDir dir_;
};

void TestAnalyzeCapture::reportsTheStepsItWasGiven_data()
{
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("allowedMs");

    QTest::addColumn<bool>("mayBeUnmeasurable");

    QTest::newRow("100 ms") << 100.0 << 0.0 << 20.0 << false;
    QTest::newRow("1000 ms") << 1000.0 << 0.0 << 20.0 << false;
    QTest::newRow("100 ms, 0.3 mmHg noise") << 100.0 << 0.3 << 20.0 << false;
    // The end of a slow change moves so little a sample that 0.3 mmHg of
    // noise leaves its time known to about the tolerance: a step may be
    // "not measurable" for the noise, never given wrong.
    QTest::newRow("300 ms, 0.3 mmHg noise") << 300.0 << 0.3 << 20.0 << true;
}

void TestAnalyzeCapture::reportsTheStepsItWasGiven()
{
    QFETCH(double, riseMs);
    QFETCH(double, noise);
    QFETCH(double, allowedMs);
    QFETCH(bool, mayBeUnmeasurable);

    gascapture::Bench bench;
    bench.riseMs = riseMs;
    bench.noiseMmhg = noise;
    bench.markers = {{9500, QStringLiteral("gas on")}};
    const QString path = dir_.filePath(QStringLiteral("gas-%1-%2.cap").arg(riseMs).arg(noise));
    QVERIFY(gascapture::write(path, gascapture::make(bench)));

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QCOMPARE(analyzeCapture(path, out, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    QJsonParseError parseError;
    const QJsonObject json = QJsonDocument::fromJson(outText.toUtf8(), &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);

    // 0 -> 5 % at 10 s, back at 20 s, up again at 30 s.
    QCOMPARE(json[QLatin1String("stepCount")].toInt(), 3);
    const QJsonArray steps = json[QLatin1String("steps")].toArray();
    QCOMPARE(steps.size(), 3);
    for (int i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps[i].toObject();
        QCOMPARE(step[QLatin1String("direction")].toString(), i == 1 ? QStringLiteral("fall") : QStringLiteral("rise"));
        const QByteArray stepText = QJsonDocument(step).toJson(QJsonDocument::Compact);
        if (mayBeUnmeasurable && step[QLatin1String("responseMs")].isNull()) {
            QVERIFY2(step[QLatin1String("notMeasurable")].toString().startsWith(QLatin1String("noise of")),
                     stepText.constData());
        } else {
            const double response = step[QLatin1String("responseMs")].toDouble();
            QVERIFY2(step[QLatin1String("responseMs")].isDouble() && std::abs(response - riseMs) <= allowedMs,
                     stepText.constData());
        }
        // 5 % of about 760 mmHg.
        const double high
            = std::max(step[QLatin1String("levelBefore")].toDouble(), step[QLatin1String("levelAfter")].toDouble());
        QVERIFY2(high > 36 && high < 40, qPrintable(QString::number(high)));
    }
    // The marker half a second before the first step gives its delay (to
    // its 10 % point, which a step not measurable for the noise has not).
    const QJsonObject first = steps[0].toObject();
    if (!(mayBeUnmeasurable && first[QLatin1String("at10")].isNull())) {
        QVERIFY(first.contains(QLatin1String("delayMs")));
        QVERIFY(first[QLatin1String("delayMs")].toDouble() > 400);
    }
    QVERIFY(!steps[1].toObject().contains(QLatin1String("delayMs")));
    // The rises' figures are of the rises whose time was given.
    int risesTimed = 0;
    for (const QJsonValue step : steps)
        risesTimed += step[QLatin1String("direction")] == QLatin1String("rise")
            && step[QLatin1String("responseMs")].isDouble();
    if (!mayBeUnmeasurable)
        QCOMPARE(risesTimed, 2);
    QCOMPARE(json[QLatin1String("rises")].toObject()[QLatin1String("count")].toInt(), risesTimed);
    QVERIFY(json[QLatin1String("readouts")].toObject().contains(QLatin1String("etco2")));
}

void TestAnalyzeCapture::unreadableCapture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all

    QTest::newRow("missing") << "missing.cap" << QByteArray();
    QTest::newRow("not a capture") << "text.cap" << QByteArray("time_s,etco2\n0,38\n");
    QTest::newRow("empty") << "empty.cap" << QByteArray("");
}

void TestAnalyzeCapture::unreadableCapture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);

    const QString path = dir_.filePath(name);
    if (!bytes.isNull())
        QVERIFY(gascapture::write(path, bytes));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QCOMPARE(analyzeCapture(path, out, err), 1);
    QVERIFY(outText.isEmpty());
    QCOMPARE(errText.count(QLatin1Char('\n')), 1);
    QVERIFY2(errText.startsWith(QStringLiteral("talvo_to_pc: cannot read ") + path), qPrintable(errText));
}

QTEST_GUILESS_MAIN(TestAnalyzeCapture)
#include "test_analyze_capture.moc"
