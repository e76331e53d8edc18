#pragma once
// A capture read whole, at once, through the same pipeline a live run takes:
// for looking at a recording rather than watching it replay, and for
// analysing it. Every record goes to the consumers as fast as the machine
// goes, without pacing.

#include "record/CaptureReader.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class QIODevice;
class ReadingConsumer;

struct WholeCaptureResult {
    QString error; // the capture could not be opened or is not one; nothing was played
    std::optional<CaptureProblem> stoppedAt; // damage that ended it early; what came before was played
    qint64 records = 0;
    std::int64_t lastTimeMs = 0; // the last record's time: where the run ends
    capture::Header header;
};

// Opens the capture at `path` as a capture must be opened (a regular file,
// never waiting on a FIFO) and plays it whole into `consumer`; a damaged
// one up to where its damage begins (CaptureDamage.h), which `stoppedAt`
// then tells.
WholeCaptureResult readWholeCapture(const QString& path, ReadingConsumer& consumer);

// How far a capture has been played: the bytes read of the device so far.
using CaptureProgress = std::function<void(qint64 bytesRead)>;

// Plays the capture `in` (open, at its start) whole into `consumers`, in
// order; tells `progress`, if given, now and then how far it has come.
WholeCaptureResult playWholeCapture(QIODevice& in, std::initializer_list<ReadingConsumer*> consumers,
                                     const CaptureProgress& progress = {});
