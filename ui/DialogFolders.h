#pragma once
// Where the program's file dialogs start: the folder used last, if it is
// still there; else the documents folder, if there is one; else the home
// folder. Never the current folder, which is wherever the program happened to
// be started (often a source checkout, or /). The folder used last is kept in
// the program's settings file.

#include <QString>

// The folder a file dialog starts in, given the one remembered (may be empty).
QString dialogStartFolder(const QString& remembered);

// The remembered folder, or an empty text.
QString rememberedDialogFolder();
// Remembers the folder that holds `file`, for the next dialog.
void rememberDialogFolderOf(const QString& file);
