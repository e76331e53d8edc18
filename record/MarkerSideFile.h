#pragma once
// The markers of a capture as changed in review, kept in a file of their own
// beside it (CAPTURE.markers.json), never in the capture: a capture is what
// was recorded and stays byte for byte as it was. The side file holds the
// whole list after the changes, so reopening the review shows them.
//
// It is written and read as any side file (SideFile.h): a crash leaves
// either the old list or the new one, and a folder, a link or any other
// kind of file in its place is refused.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct SideMarker {
    QString text;
    std::int64_t timeMs = 0; // on the capture's clock, as its records
    bool operator==(const SideMarker&) const = default;
};

QString markerSideFilePath(const QString& capturePath);

struct MarkerSideFileRead {
    // Nothing when there is no side file (the capture's own markers hold).
    std::optional<std::vector<SideMarker>> markers;
    QString error; // a side file that exists but cannot be read
};

MarkerSideFileRead readMarkerSideFile(const QString& capturePath);
// Returns why it could not write, or an empty text.
QString writeMarkerSideFile(const QString& capturePath, const std::vector<SideMarker>& markers);
