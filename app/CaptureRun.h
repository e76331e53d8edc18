#pragma once
// A capture read whole through the reading pipeline into what the analysis
// and the report take: the run's series, its markers with their texts, and
// what the capture says about itself (port, device, start, its SHA-256).
// Needs no QApplication.

#include "analysis/RunAnalysis.h"
#include "record/CaptureFormat.h"
#include "record/CaptureReader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct RunMarker {
    double atS = 0;
    QString text;
};

struct CaptureRun {
    QString path;
    QByteArray sha256; // of the file's bytes, in hex
    capture::Header header;
    analysis::RunInput input; // all but the waveform, which is kept compactly:
    analysis::ArrivedValues waveform;
    std::vector<RunMarker> markers;
    double lastRecordS = 0; // the last record's time: where the run ends
    qint64 records = 0;
    std::optional<CaptureProblem> stoppedAt; // damage: the run is read up to it
};

// How far reading has come: `done` of `total` bytes (the file is read twice,
// for its checksum and for its records, so `total` is twice its size).
using CaptureRunProgress = std::function<void(qint64 done, qint64 total)>;

// Reads the capture at `path` into `run`. Returns an empty text, or why
// nothing could be read (not a capture, unreadable). A capture damaged part
// way is read up to the damage, which `run.stoppedAt` then tells. `progress`,
// if given, hears now and then how far it has come.
QString readCaptureRun(const QString& path, CaptureRun& run, const CaptureRunProgress& progress = {});

// The run's waveform on the board's clock (and the clock's stretches), taken
// out of `run`: a week's waveform is held once, never twice.
analysis::Series takeRunWaveform(CaptureRun& run, std::vector<analysis::ClockSegment>* clock = nullptr);

// The automatic analysis of the whole run (analysis::analyseRun), taking the
// waveform out of `run`.
analysis::RunResults analyseCaptureRun(CaptureRun& run);
