/*
 * Finds the record beside a capture and changes it under a lock. readCaptureRecord reads
 * CAPTURE.record.json or, when that file is absent, builds a record from the two earlier files.
 * changeCaptureRecord takes the lock, calls readCaptureRecord again, applies one edit to what it
 * returns and writes the result. A read error stops the change, so a record that cannot be read
 * stays on disk as it is.
 */
#include "record/CaptureRecordFile.h"

#include "record/SideFile.h"

#include <QFileInfo>
#include <QLockFile>

namespace {

QString earlierFileError(const QString& path, const QString& why)
{
    return QStringLiteral("%1: %2").arg(path, why);
}

} // namespace

QString recordPathFor(const QString& capture)
{
    return capture + QStringLiteral(".record.json");
}

QString earlierMarkersPathFor(const QString& capture)
{
    return capture + QStringLiteral(".markers.json");
}

QString earlierMeasurementsPathFor(const QString& capture)
{
    return capture + QStringLiteral(".review.json");
}

CaptureRecordRead readCaptureRecord(const QString& capture)
{
    CaptureRecordRead result;
    const QString path = recordPathFor(capture);
    const SideFileRead file = readSideFile(path);
    // A side file that exists but cannot be read stops the read here, with the side file's own
    // error.
    if (!file.error.isEmpty()) {
        result.error = file.error;
        return result;
    }
    if (file.object) {
        CaptureRecordParse parse = recordFromJson(*file.object);
        // A record that does not parse leaves `record` empty, and the error names the file.
        if (!parse.record)
            result.error = earlierFileError(path, parse.error);
        result.record = std::move(parse.record);
        return result;
    }

    // No record yet: what an earlier version kept, if anything.
    const QString markersPath = earlierMarkersPathFor(capture);
    const QString measurementsPath = earlierMeasurementsPathFor(capture);
    const SideFileRead markers = readSideFile(markersPath);
    const SideFileRead measurements = readSideFile(measurementsPath);
    if (!markers.error.isEmpty()) {
        result.error = markers.error;
        return result;
    }
    if (!measurements.error.isEmpty()) {
        result.error = measurements.error;
        return result;
    }
    // When neither earlier file exists, there is no record and no error, so a change starts from
    // an empty record.
    if (!markers.object && !measurements.object)
        return result;
    CaptureRecord record;
    // The files are merged one at a time so that an error names the file it came from.
    if (const QString why = mergeEarlierFiles(record, markers.object, std::nullopt); !why.isEmpty()) {
        result.error = earlierFileError(markersPath, why);
        return result;
    }
    if (const QString why = mergeEarlierFiles(record, std::nullopt, measurements.object); !why.isEmpty()) {
        result.error = earlierFileError(measurementsPath, why);
        return result;
    }
    result.record = std::move(record);
    return result;
}

CaptureRecordChange changeCaptureRecord(const QString& capture, const std::function<void(CaptureRecord&)>& edit,
                                        int lockWaitMs)
{
    CaptureRecordChange change;
    const QString path = recordPathFor(capture);
    QLockFile lock(path + QStringLiteral(".lock"));
    // LockFailedError means another holder kept the lock for the whole wait. Any other error means
    // the lock file could not be made.
    if (!lock.tryLock(lockWaitMs)) {
        change.error = lock.error() == QLockFile::LockFailedError
            ? QStringLiteral("%1 is being changed by another window; try again").arg(path)
            : QStringLiteral("cannot lock %1").arg(path);
        return change;
    }
    CaptureRecordRead now = readCaptureRecord(capture);
    if (!now.error.isEmpty()) {
        change.error = now.error;
        return change;
    }
    // Every read error has returned above, so only a missing record becomes an empty one here.
    change.record = std::move(now.record).value_or(CaptureRecord{});
    edit(change.record);
    change.error = writeSideFile(path, recordToJson(change.record, QFileInfo(capture).fileName()));
    return change;
}
