/*
 * Keeps the markers changed in review as JSON beside a capture, using readSideFile and
 * writeSideFile for the file itself. Reading gives an error when the side file cannot be read, has
 * no "markers" array, or has an entry without a numeric "timeMs". It gives no list at all when
 * there is no side file object. Writing stores the whole list, each marker as its time and text,
 * with the capture's file name.
 */
#include "record/MarkerSideFile.h"

#include "record/SideFile.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

const QString kMarkers = QStringLiteral("markers");
const QString kText = QStringLiteral("text");
const QString kTime = QStringLiteral("timeMs");

} // namespace

QString markerSideFilePath(const QString& capturePath)
{
    return capturePath + QStringLiteral(".markers.json");
}

MarkerSideFileRead readMarkerSideFile(const QString& capturePath)
{
    MarkerSideFileRead result;
    const QString path = markerSideFilePath(capturePath);
    const SideFileRead file = readSideFile(path);
    if (!file.error.isEmpty()) {
        result.error = file.error;
        return result;
    }
    // No error and no object leaves markers unset, which callers take as no side file.
    if (!file.object)
        return result;
    if (!file.object->value(kMarkers).isArray()) {
        result.error = QStringLiteral("%1 holds no list of markers").arg(path);
        return result;
    }
    std::vector<SideMarker> markers;
    // An entry that is not an object becomes an empty object, so it fails the time check below.
    for (const QJsonValue& item : file.object->value(kMarkers).toArray()) {
        const QJsonObject object = item.toObject();
        if (!object.value(kTime).isDouble()) {
            result.error = QStringLiteral("%1 has a marker without a time").arg(path);
            return result;
        }
        // A missing text reads as empty; the time is truncated toward zero, e.g. 1234.9 becomes
        // 1234.
        markers.push_back({object.value(kText).toString(), static_cast<std::int64_t>(object.value(kTime).toDouble())});
    }
    result.markers = std::move(markers);
    return result;
}

QString writeMarkerSideFile(const QString& capturePath, const std::vector<SideMarker>& markers)
{
    QJsonArray list;
    for (const SideMarker& marker : markers)
        list.append(QJsonObject{{kTime, static_cast<double>(marker.timeMs)}, {kText, marker.text}});
    return writeSideFile(markerSideFilePath(capturePath),
                         {{QStringLiteral("capture"), QFileInfo(capturePath).fileName()}, {kMarkers, list}});
}
