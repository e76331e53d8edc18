/*
 * Keeps a capture's review in a side file named after the capture. Reading yields no review when
 * the side file gives no object. Writing first reads the file already there, so that fields this
 * code does not set are kept.
 */
#include "app/SavedReview.h"

#include "record/SideFile.h"

#include <QFileInfo>

namespace {

const QString kNotes = QStringLiteral("notes");
const QString kMeasurements = QStringLiteral("measurements");

} // namespace

QString reviewPathFor(const QString& capture)
{
    return capture + QStringLiteral(".review.json");
}

SavedReviewRead readSavedReview(const QString& capture)
{
    SavedReviewRead result;
    const SideFileRead file = readSideFile(reviewPathFor(capture));
    result.error = file.error;
    // Without an object the review stays empty, and only the side file's error, if any, is passed
    // on.
    if (!file.object)
        return result;
    SavedReview saved;
    saved.notes = file.object->value(kNotes).toString();
    saved.measurements = analysis::measurementsFromJson(file.object->value(kMeasurements).toArray());
    result.review = std::move(saved);
    return result;
}

QString writeSavedReview(const QString& capture, const SavedReview& review)
{
    const QString path = reviewPathFor(capture);
    // If the existing file cannot be read, the write stops here rather than replacing a file whose
    // other fields would be lost.
    const SideFileRead earlier = readSideFile(path);
    if (!earlier.error.isEmpty())
        return earlier.error;
    QJsonObject object = earlier.object.value_or(QJsonObject{});
    // Only the file name is stored, so "/data/run.tcap" becomes "run.tcap".
    object[QStringLiteral("capture")] = QFileInfo(capture).fileName();
    object[kNotes] = review.notes;
    object[kMeasurements] = analysis::measurementsToJson(review.measurements);
    return writeSideFile(path, object);
}
