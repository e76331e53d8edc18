#pragma once
// The about box: title, version and a short description. Not modal.

#include <QDialog>

class QLabel;
class QPushButton;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    static QString versionText();

protected:
    void paintEvent(QPaintEvent* event) override;
};
