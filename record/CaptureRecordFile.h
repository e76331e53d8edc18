#pragma once
// The capture's record on disk: CAPTURE.record.json beside the capture (a
// side file: SideFile.h). Each change is made under a lock on the record:
// the file is read again, the one edit applied to what it holds, and the
// result written to a temporary file that then takes the record's name. So
// two windows on one capture keep each other's changes, and a crash leaves
// the old record or the new one.
//
// A record that cannot be read (damaged, too large, not a regular file) is
// never written over: the change is refused and says why. Where there is no
// record yet, what an earlier version kept beside the capture
// (CAPTURE.markers.json, CAPTURE.review.json) is read instead and carried
// into the record at its first change; those files are left as they are.

#include "record/CaptureRecord.h"

#include <QString>

#include <functional>
#include <optional>

QString recordPathFor(const QString& capture);
// The files of an earlier version.
QString earlierMarkersPathFor(const QString& capture);
// CAPTURE.review.json: the notes and measurements an earlier version saved.
QString earlierMeasurementsPathFor(const QString& capture);

struct CaptureRecordRead {
    // Nothing when nothing is kept beside the capture.
    std::optional<CaptureRecord> record;
    QString error; // a record (or earlier file) that exists but cannot be read
};
CaptureRecordRead readCaptureRecord(const QString& capture);

struct CaptureRecordChange {
    CaptureRecord record; // as written, with every window's changes
    QString error; // why nothing was written, or empty
};
// Applies `edit` to the record as it is on disk now and writes it; an empty
// record when there is none yet. Waits up to `lockWaitMs` for another
// window's change to finish.
CaptureRecordChange changeCaptureRecord(const QString& capture, const std::function<void(CaptureRecord&)>& edit,
                                        int lockWaitMs = 5000);
