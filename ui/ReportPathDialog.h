#pragma once
// Asks where a test report goes: a PDF named talvo-report-YYYYMMDD-HHMMSS.pdf
// offered in the folder the program's dialogs start in (DialogFolders.h).
// Returns the chosen path, or an empty text when the operator cancelled.

#include <QString>

class QWidget;

QString askReportPath(QWidget* parent);
