#include "record/MarkerSideFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// A side file larger than this is not one of ours.
constexpr qint64 kMostBytes = 16 * 1024 * 1024;

const QString kMarkers = QStringLiteral("markers");
const QString kText = QStringLiteral("text");
const QString kTime = QStringLiteral("timeMs");

// Something in the side file's place that is not a regular file of its own.
QString notOurs(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("%1 is a link; it is left alone").arg(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file; it is left alone").arg(path);
    return {};
}

} // namespace

QString markerSideFilePath(const QString& capturePath)
{
    return capturePath + QStringLiteral(".markers.json");
}

MarkerSideFileRead readMarkerSideFile(const QString& capturePath)
{
    MarkerSideFileRead result;
    const QString path = markerSideFilePath(capturePath);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return result;
    if (const QString why = notOurs(path); !why.isEmpty()) {
        result.error = why;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (file.size() > kMostBytes) {
        result.error = QStringLiteral("%1 is too large for a list of markers").arg(path);
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (document.isNull() || !document.isObject() || !document.object().value(kMarkers).isArray()) {
        result.error = QStringLiteral("%1 holds no list of markers").arg(path);
        return result;
    }
    std::vector<SideMarker> markers;
    for (const QJsonValue& item : document.object().value(kMarkers).toArray()) {
        const QJsonObject object = item.toObject();
        if (!object.value(kTime).isDouble()) {
            result.error = QStringLiteral("%1 has a marker without a time").arg(path);
            return result;
        }
        markers.push_back({object.value(kText).toString(), static_cast<std::int64_t>(object.value(kTime).toDouble())});
    }
    result.markers = std::move(markers);
    return result;
}

QString writeMarkerSideFile(const QString& capturePath, const std::vector<SideMarker>& markers)
{
    const QString path = markerSideFilePath(capturePath);
    if (const QString why = notOurs(path); !why.isEmpty())
        return why;
    QJsonArray list;
    for (const SideMarker& marker : markers)
        list.append(QJsonObject{{kTime, static_cast<double>(marker.timeMs)}, {kText, marker.text}});
    const QJsonObject document{{QStringLiteral("capture"), QFileInfo(capturePath).fileName()}, {kMarkers, list}};

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(QJsonDocument(document).toJson());
    if (!file.commit())
        return file.errorString();
    return {};
}
