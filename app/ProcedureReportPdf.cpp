#include "app/ProcedureReportPdf.h"

#include "app/CaptureReportContent.h"
#include "app/ReportCommands.h"
#include "procedure/ProcedureReport.h"

#include <talvo/Version.h>

#include <QFileInfo>
#include <QSysInfo>

namespace {

void fillIfEmpty(QString& field, const std::string& given)
{
    if (field.trimmed().isEmpty())
        field = QString::fromStdString(given);
}

} // namespace

QString writeProcedureReport(const procedure::ProcedureRunner& runner, const QString& capture, const QString& out,
                             const QString& captureNote, const QDateTime& now)
{
    const QString version = QString::fromLatin1(talvo::kVersion);
    ReportContent content;
    QString unread;
    if (!capture.isEmpty()) {
        CaptureReport read = captureReport(capture, version);
        if (read.error.isEmpty())
            content = std::move(read.content);
        else
            unread = read.error;
    }
    if (content.programVersion.isEmpty()) {
        // No capture to describe the run: the procedure's result stands alone.
        content.programVersion = version;
        content.station = QSysInfo::machineHostName();
        content.captureName = QFileInfo(capture).fileName();
        content.sha256Note = !unread.isEmpty() ? unread : !captureNote.isEmpty() ? captureNote : QStringLiteral("not recorded");
    }
    content.reportTime = now;
    // The procedure's steps are what was measured and judged: the whole
    // run's automatic analysis is not reported beside them.
    content.measurements.clear();
    content.steps.clear();
    // What the record does not hold, the procedure's identity step gives.
    const procedure::BoardIdentity& id = runner.identity();
    fillIfEmpty(content.board.serialNumber, id.serialNumber);
    fillIfEmpty(content.board.firmware, id.firmware);
    fillIfEmpty(content.board.hardwareRevision, id.hardwareRevision);
    fillIfEmpty(content.operatorName, id.operatorName);
    fillIfEmpty(content.conditions.referenceGas, id.gasConcentration);
    fillIfEmpty(content.conditions.certificate, id.gasCertificate);
    content.procedure = procedure::reportProcedure(runner);
    return saveReport(content, out);
}
