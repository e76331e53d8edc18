#pragma once
// Qt's own file dialog reads and writes its state (history, sidebar, column
// widths) in a settings file of Qt's, ~/.config/QtProject.conf, shared by
// every Qt program. While one of these lives, that file is one in a scratch
// folder of this object's, removed with it; so everything the program
// remembers stays in its own settings file (the folder last used: see
// DialogFolders.h). Create one around each file dialog, and read the
// program's own settings before or after it, not while it lives; not
// reentrant, and only on the GUI thread.

#include <QTemporaryDir>

class QtDialogStateAside {
public:
    QtDialogStateAside();
    ~QtDialogStateAside();
    QtDialogStateAside(const QtDialogStateAside&) = delete;
    QtDialogStateAside& operator=(const QtDialogStateAside&) = delete;

private:
    QTemporaryDir scratch_;
};
