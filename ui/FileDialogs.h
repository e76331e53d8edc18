#pragma once
// The program's file dialogs. Each starts in the folder the dialogs used last,
// else the documents folder, else home (DialogFolders.h), never the folder the
// program was started from; keeps Qt's own dialog state out of the user's
// settings (QtDialogStateAside.h); and remembers the folder of what was
// chosen. They return the chosen path, or an empty text when the operator
// cancelled.

#include <QString>

class QWidget;

// Offers `name` (a file name without a folder) in the start folder.
QString askSaveFile(QWidget* parent, const QString& title, const QString& name, const QString& filter);

QString askOpenFile(QWidget* parent, const QString& title, const QString& filter);
