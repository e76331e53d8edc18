#pragma once
// A file the program keeps beside a capture (its record, CaptureRecordFile.h,
// and the files of earlier versions): one JSON object, never part of the
// capture itself.
//
// Writing goes to a temporary file that then takes the side file's name, so
// a crash leaves either the old object or the new one. Nothing but a regular
// file of its own is ever replaced: a folder, a link or any other kind of
// file in its place is refused, and so is reading one.

#include <QJsonObject>
#include <QString>

#include <optional>

struct SideFileRead {
    // Nothing when there is no such file.
    std::optional<QJsonObject> object;
    QString error; // a file that exists but cannot be read as one object
};

SideFileRead readSideFile(const QString& path);
// Returns why it could not write, or an empty text.
QString writeSideFile(const QString& path, const QJsonObject& object);
