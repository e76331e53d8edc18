#pragma once
// A capture read whole, at once, through the same pipeline a live run takes:
// for looking at a recording rather than watching it replay. Every record
// goes to `consumer` as fast as the machine goes, without pacing.

#include "record/CaptureReader.h"

#include <QString>

#include <optional>

class ReadingConsumer;

struct CaptureReviewResult {
    QString error; // the capture could not be opened or is not one; nothing was played
    std::optional<CaptureProblem> stoppedAt; // damage that ended it early; what came before was played
    qint64 records = 0;
    capture::Header header;
};

CaptureReviewResult reviewCapture(const QString& path, ReadingConsumer& consumer);
