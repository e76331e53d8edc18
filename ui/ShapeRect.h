/*
 * An outline widget whose colour and width are fixed at construction and can be read back through
 * two accessors.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A rectangle outline, drawn inside its bounds.
class ShapeRect : public QWidget {
    Q_OBJECT
public:
    ShapeRect(const QColor& border, int borderWidth, QWidget* parent = nullptr);

    QColor borderColour() const { return border_; }
    int borderWidth() const { return width_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor border_;
    int width_;
};
