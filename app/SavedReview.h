#pragma once
// The measurements and notes of a capture's review, kept beside it as
// CAPTURE.review.json (a side file: record/SideFile.h), so that the report
// can be written again later, by the window or by --report. The object's
// "notes" is the operator's text and "measurements" an array of
// analysis::measurementToJson objects; other fields are kept as they are
// when the review is saved again.

#include "analysis/MeasurementRecord.h"

#include <QString>

#include <optional>
#include <vector>

QString reviewPathFor(const QString& capture);

struct SavedReview {
    QString notes;
    std::vector<analysis::MeasurementRecord> measurements;
};

struct SavedReviewRead {
    // Nothing when the capture has no review saved beside it.
    std::optional<SavedReview> review;
    QString error; // a review file that exists but cannot be read
};
SavedReviewRead readSavedReview(const QString& capture);

// Saves the notes and measurements; returns why not, or an empty text. A
// review file that cannot be read is not written over.
QString writeSavedReview(const QString& capture, const SavedReview& review);
