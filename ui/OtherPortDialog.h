#pragma once
// Other Port…: a small dialog with one editable field for any device path or
// a serial device server's tcp://HOST:PORT; its drop-down offers the
// system's serial ports. Enter opens what was typed.

#include <QDialog>

class QComboBox;

class OtherPortDialog : public QDialog {
    Q_OBJECT
public:
    explicit OtherPortDialog(const QStringList& offered, QWidget* parent = nullptr);

    QComboBox* pathField() const { return path_; }
    QString path() const;

private:
    QComboBox* path_ = nullptr;
};
