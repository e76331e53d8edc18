// --report the way an operator runs it, as a program of its own, measured
// for wall time and peak memory (the child's maximum resident set):
//   week          a capture of the breath simulator over H hours (default
//                 a week: a step every second or two), made first (not
//                 timed), then reported with the automatic analysis
//   measurements  a short capture with N measurements saved beside it
//                 (default 20,000): the measurement table's pages
//
//   talvo_bench_report [--hours H] [--measurements N]

#include "bench/BenchReport.h"
#include "bench/ProgramRun.h"
#include "record/CaptureRecordFile.h"
#include "tests/app/GasCapture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The program on `args`.
benchreport::ProgramRun report(const QStringList& args)
{
    return benchreport::runProgram(QStringLiteral(TALVO_TO_PC_PATH), args);
}

int pagesOf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"hours", "Length of the long capture in hours (default 168).", "H", "168"});
    parser.addOption({"measurements", "Measurements saved beside the short capture (default 20000).", "N", "20000"});
    parser.process(app);
    const double hours = std::max(1.0, parser.value("hours").toDouble());
    const int count = std::max(1, parser.value("measurements").toInt());
    QTemporaryDir dir;

    // Many measurements, on a short capture.
    {
        const QString cap = dir.filePath(QStringLiteral("short.tcap"));
        gascapture::write(cap, gascapture::make({}));
        // Kept as an earlier version of the program wrote them, beside the capture.
        QJsonArray records;
        for (int i = 0; i < count; ++i) {
            records.append(QJsonObject{{"what", "Accuracy"},
                                       {"from", double(i % 30)},
                                       {"to", double(i % 30) + 5},
                                       {"result", "etCO2 mean 38.07 mmHg, difference 0.07 mmHg"},
                                       {"reference", "5 % = 38.00 mmHg"},
                                       {"tolerance", "+-3.90 mmHg"},
                                       {"pass", true},
                                       {"note", ""}});
        }
        QJsonObject saved;
        saved[QLatin1String("measurements")] = records;
        gascapture::write(earlierMeasurementsPathFor(cap), QJsonDocument(saved).toJson());
        const QString pdf = dir.filePath(QStringLiteral("many.pdf"));
        const benchreport::ProgramRun r = report({QStringLiteral("--report"), cap, pdf});
        const QString name = QStringLiteral("--report of %1 measurements").arg(count);
        benchreport::result("report", name, r.seconds * 1000, "ms");
        benchreport::result("report", name + " peak memory", r.peakMb, "MB");
        benchreport::result("report", name + " pages", pagesOf(pdf), "pages");
        if (r.status != 0)
            std::fprintf(stderr, "status %d\n", r.status);
    }

    // The long capture.
    const QString cap = dir.filePath(QStringLiteral("week.tcap"));
    {
        const double made = benchreport::wallSeconds();
        const QByteArray bytes = gascapture::make(gascapture::breathSimulatorHours(hours));
        if (!gascapture::write(cap, bytes))
            return 1;
        std::fprintf(stderr, "capture of %.0f h: %.1f MB, made in %.1f s\n", hours, bytes.size() / 1e6,
                     benchreport::wallSeconds() - made);
    }
    const QString pdf = dir.filePath(QStringLiteral("week.pdf"));
    const benchreport::ProgramRun r = report({QStringLiteral("--report"), cap, pdf});
    const QString name = QStringLiteral("--report of a %1 h capture").arg(hours);
    benchreport::result("report", name, r.seconds * 1000, "ms");
    benchreport::result("report", name + " peak memory", r.peakMb, "MB");
    benchreport::result("report", name + " pages", pagesOf(pdf), "pages");
    if (r.status != 0)
        std::fprintf(stderr, "status %d\n", r.status);
    return 0;
}
