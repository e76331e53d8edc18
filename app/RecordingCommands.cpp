#include "app/RecordingCommands.h"

#include "record/CsvExport.h"

#include <QFile>
#include <QSaveFile>

int exportCsv(const QString& capture, const QString& out, QTextStream& err, bool replaceOut)
{
    QFile in(capture);
    if (!in.open(QIODevice::ReadOnly)) {
        err << "talvo_to_pc: cannot open " << capture << ": " << in.errorString() << Qt::endl;
        return 1;
    }
    if (!replaceOut && QFile::exists(out)) {
        err << "talvo_to_pc: " << out << " exists already; an export never replaces a file" << Qt::endl;
        return 1;
    }
    // Written beside OUT and renamed when complete: no half-written CSV
    // under OUT's name.
    QSaveFile csv(out);
    if (!csv.open(QIODevice::WriteOnly)) {
        err << "talvo_to_pc: cannot write " << out << ": " << csv.errorString() << Qt::endl;
        return 1;
    }
    const CsvExportResult result = exportCaptureToCsv(in, csv);
    if (!result.headerRead) {
        csv.cancelWriting();
        err << "talvo_to_pc: " << capture << ": " << (result.stoppedAt ? result.stoppedAt->reason : QString())
            << Qt::endl;
        return 1;
    }
    if (!result.writeError.isEmpty() || !csv.commit()) {
        err << "talvo_to_pc: cannot write " << out << ": "
            << (result.writeError.isEmpty() ? csv.errorString() : result.writeError) << Qt::endl;
        return 1;
    }
    if (result.stoppedAt) {
        err << "talvo_to_pc: " << capture << ": stopped at byte " << result.stoppedAt->offset << ": "
            << result.stoppedAt->reason << "; exported the " << result.records << " records before it" << Qt::endl;
    }
    return 0;
}
