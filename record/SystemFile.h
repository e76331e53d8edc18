#pragma once
// A QFile whose writes go straight to the system, all of the bytes or as far
// as the system took them, and fail with the system's own reason ("No space
// left on device", "File too large"). QFile itself reports some of these
// failures, a file-size limit among them, as "Unknown error".

#include <QFile>

class SystemFile : public QFile {
public:
    using QFile::QFile;

protected:
    qint64 writeData(const char* data, qint64 size) override;
};
