/*
 * Shows a replay's state in three status-bar widgets and turns the operator's use of them into
 * requests. showState copies the ReplayState into state_ and sets the button, the slider's range
 * and position, and the time label. The slider counts in steps of msPerStep_ milliseconds, and
 * sliderMs turns a position back into milliseconds. While the handle is held, showState leaves
 * slider and label alone, showDragged writes the handle's time into the label and a tooltip, and
 * release emits seekRequested with that time.
 */
#include "ui/ReplayBar.h"

#include "analysis/ElapsedText.h"
#include "ui/SeekSlider.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace {

constexpr int kSliderWidth = 100;

} // namespace

ReplayBar::ReplayBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("replayBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    pause_ = new QToolButton(this);
    pause_->setObjectName(QStringLiteral("replayPause"));
    pause_->setAutoRaise(true);
    pause_->setFocusPolicy(Qt::NoFocus);
    pause_->setIconSize(QSize(12, 12));
    layout->addWidget(pause_);

    slider_ = new SeekSlider(this);
    slider_->setObjectName(QStringLiteral("replayPosition"));
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setFixedWidth(kSliderWidth);
    slider_->setToolTip(tr("Drag or click to move the replay"));
    layout->addWidget(slider_);

    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("replayTime"));
    layout->addWidget(time_);

    connect(pause_, &QToolButton::clicked, this, &ReplayBar::pauseToggled);
    connect(slider_, &QSlider::sliderMoved, this, &ReplayBar::showDragged);
    connect(slider_, &QSlider::sliderPressed, this, &ReplayBar::showDragged);
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        QToolTip::hideText();
        emit seekRequested(sliderMs(slider_->sliderPosition()));
    });
    // The default state has an unknown length, so the slider starts disabled and the length reads
    // --:--:--.
    showState(state_);
}

QString ReplayBar::timeText(qint64 ms)
{
    return recordingTimeText(ms);
}

void ReplayBar::showState(const State& state)
{
    state_ = state;
    // A finished replay has nothing to resume: its button keeps the pause icon and is disabled.
    const bool resumable = state.paused && !state.finished;
    pause_->setIcon(style()->standardIcon(resumable ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    pause_->setToolTip(resumable ? tr("Resume the replay") : tr("Pause the replay"));
    pause_->setEnabled(!state.finished);

    // A day in milliseconds fits the slider's int; a longer capture moves in seconds.
    const qint64 length = std::max<qint64>(state.lengthMs, state.positionMs);
    // The larger of length and position is used so a position past the known length still fits;
    // half of int's range leaves headroom, about 12 days in milliseconds, so an hour-long capture
    // (3,600,000 ms) moves by single milliseconds.
    msPerStep_ = length > std::numeric_limits<int>::max() / 2 ? 1000 : 1;
    slider_->setEnabled(state.lengthMs >= 0);
    if (slider_->isSliderDown())
        return; // the operator holds the handle: it shows their time
    const QSignalBlocker quiet(slider_);
    slider_->setMaximum(static_cast<int>(std::max<qint64>(0, state.lengthMs) / msPerStep_));
    // Example: an hour in millisecond steps gives a maximum of 3,600,000 and a page step of
    // 180,000, a twentieth; the floor of 1 keeps the page step positive when the maximum is under
    // 20.
    slider_->setPageStep(std::max(1, slider_->maximum() / 20));
    // While a seek is under way the handle and label show its target, not the position the replay
    // still reports.
    const qint64 at = state.seeking ? state.seekTargetMs : state.positionMs;
    slider_->setValue(static_cast<int>(at / msPerStep_));

    const QString lengthText = state.lengthMs >= 0 ? timeText(state.lengthMs) : QStringLiteral("--:--:--");
    if (state.seeking)
        time_->setText(tr("seeking %1 / %2").arg(timeText(state.seekTargetMs), lengthText));
    else
        time_->setText(tr("%1 / %2").arg(timeText(state.positionMs), lengthText));
}

void ReplayBar::showDragged()
{
    const QString at = timeText(sliderMs(slider_->sliderPosition()));
    const QString length = state_.lengthMs >= 0 ? timeText(state_.lengthMs) : QStringLiteral("--:--:--");
    time_->setText(tr("%1 / %2").arg(at, length));
    // Centred above the handle: the tip goes where it is told, moved a few
    // pixels right and down, and the bar is at the window's bottom edge.
    const QRect handle = slider_->handleRect();
    const QFontMetrics metrics(QToolTip::font());
    const QPoint tip(handle.center().x() - metrics.horizontalAdvance(at) / 2 - 6, handle.top() - metrics.height() - 26);
    QToolTip::showText(slider_->mapToGlobal(tip), at, slider_);
}
