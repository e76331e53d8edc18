#pragma once

#include <QPushButton>

// A push button whose caption wraps onto a second line when it is wider than
// the button, as the narrow command buttons of the main window need. Enter
// (either key) presses it when it has the focus, as Space does.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
