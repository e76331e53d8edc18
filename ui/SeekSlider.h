#pragma once
// A slider for a position in time: a click on the groove puts the handle
// there at once (not a page step towards it), and the press goes on as a
// drag of the handle, so a click and a drag both end in sliderReleased().

#include <QSlider>

class SeekSlider : public QSlider {
    Q_OBJECT
public:
    explicit SeekSlider(QWidget* parent = nullptr);

    // The handle's rectangle, for a tip shown above it.
    QRect handleRect() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
