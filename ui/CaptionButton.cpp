/*
 * Paints a push button with the style's own bevel but draws the caption itself, word-wrapped, and
 * lets Enter press the focused button.
 */
#include "ui/CaptionButton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

void CaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The caption is cleared so the style draws only the bevel; it is then drawn once below with
    // wrapping.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // While the button is pressed, the text shifts by the style's button shift so it moves with
    // the bevel.
    if (isDown())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // The text box is the contents area widened by 4 px across and 2 px down, giving the wrap more
    // room, but kept 2 px inside the button.
    p.drawText(rect().adjusted(2, 2, -2, -2).intersected(area.adjusted(-4, -2, 4, 2)),
               Qt::AlignCenter | Qt::TextWordWrap, caption);
}

void CaptionButton::keyPressEvent(QKeyEvent* event)
{
    // A main window has no default button, so Qt's push button leaves Enter
    // to its parent; here it presses the focused button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is dropped so that keypad Enter counts like Return, while any other
    // modifier, as with Ctrl+Enter, goes on to the base class.
    const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
    // Auto-repeat is ignored so that holding Enter clicks only once.
    if (enter && others == Qt::NoModifier && !event->isAutoRepeat()) {
        animateClick();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}
