#include "app/RecordingCommands.h"

#include "record/CaptureFile.h"
#include "record/CsvExport.h"
#include "record/NoReplaceFile.h"

#include <QFile>

int exportCsv(const QString& capture, const QString& out, QTextStream& err, bool replaceOut)
{
    QFile in;
    if (const QString why = openCaptureFile(in, capture); !why.isEmpty()) {
        err << "talvo_to_pc: cannot open " << capture << ": " << why << Qt::endl;
        return 1;
    }
    // Asked here for a clear word early; the file is put at OUT at the end
    // only if nothing has the name then, a link (even a dangling one) too.
    if (!replaceOut && nameTaken(out)) {
        err << "talvo_to_pc: " << out << " exists already; an export never replaces a file" << Qt::endl;
        return 1;
    }
    // Written beside OUT and given its name when complete: no half-written
    // CSV under OUT's name.
    NoReplaceFile csv(out);
    if (!csv.open()) {
        err << "talvo_to_pc: cannot write beside " << out << ": " << csv.error() << Qt::endl;
        return 1;
    }
    const CsvExportResult result = exportCaptureToCsv(in, csv.device());
    if (!result.headerRead) {
        err << "talvo_to_pc: " << capture << ": " << (result.stoppedAt ? result.stoppedAt->reason : QString())
            << Qt::endl;
        return 1;
    }
    if (!result.writeError.isEmpty()) {
        err << "talvo_to_pc: cannot write " << out << ": " << result.writeError << Qt::endl;
        return 1;
    }
    if (!csv.publish(replaceOut)) {
        if (csv.nameWasTaken())
            err << "talvo_to_pc: " << out << " appeared while exporting; an export never replaces a file" << Qt::endl;
        else
            err << "talvo_to_pc: cannot write " << out << ": " << csv.error() << Qt::endl;
        return 1;
    }
    if (result.stoppedAt) {
        err << "talvo_to_pc: " << capture << ": stopped at byte " << result.stoppedAt->offset << ": "
            << result.stoppedAt->reason << "; exported the " << result.records << " records before it" << Qt::endl;
    }
    return 0;
}
