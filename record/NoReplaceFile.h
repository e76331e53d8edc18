#pragma once
// Files the program writes for the operator and must never put over
// something already there: not a file, not a symbolic link (dangling or
// not), and never through a link into what it points to.

#include "record/SystemFile.h"

#include <QFile>
#include <QString>

// Whether anything has the name `path`: a file, a folder, a link even if
// what it points to is gone.
bool nameTaken(const QString& path);

// Creates `path` for writing only if nothing has that name; never follows
// a link there. With `replace`, whatever has the name (a link too) is
// removed first and a new file made in its place. Returns an empty text or
// why it could not.
QString createNewFile(QFile& file, const QString& path, bool replace = false);

// A file written beside its final name and put there only when complete, and
// only if nothing has that name then: no half-written file under the name,
// and nothing that appeared there meanwhile is replaced.
class NoReplaceFile {
public:
    explicit NoReplaceFile(const QString& path);
    ~NoReplaceFile(); // a file never published is removed

    // Creates the file beside the name; false with error() set if it cannot.
    bool open();
    QIODevice& device();

    // Puts the written file at its name. False with error() set when
    // something has the name (or the file system refuses); the written file
    // is then removed. With `replace` what has the name is replaced (itself,
    // never a link's target).
    bool publish(bool replace = false);

    QString error() const { return error_; }
    // publish() found something with the name.
    bool nameWasTaken() const { return nameWasTaken_; }

private:
    QString path_;
    QString tempPath_; // the file written, beside path_
    SystemFile file_;
    bool published_ = false;
    bool nameWasTaken_ = false;
    QString error_;
};
