#include "ui/StatusBarView.h"

#include "ui/ClockText.h"
#include "ui/FormLayout.h"
#include "ui/ReplayBar.h"
#include "ui/StatusTextFit.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QStatusBar>
#include <QTime>

#include <algorithm>

namespace {

void showIndicator(QLabel* label, const QString& text, const QString& tip)
{
    label->setText(text);
    label->setToolTip(tip);
    label->setVisible(!text.isEmpty());
}

} // namespace

StatusBarView::StatusBarView(QStatusBar& bar)
    : QObject(&bar)
    , bar_(bar)
{
    bar_.setObjectName(QStringLiteral("StsBar1"));
    bar_.setFixedHeight(twips(kStatusBarTwips));
    bar_.setSizeGripEnabled(false);
    clock_ = new QLabel(&bar_);
    clock_->setObjectName(QStringLiteral("clock"));
    bar_.addWidget(clock_, 1);
    // Left of the link indicator, shown only while there is something to say.
    for (auto [label, name] :
         {std::pair{&recordingIndicator_, "recordingIndicator"}, std::pair{&replayIndicator_, "replayIndicator"}}) {
        *label = new QLabel(&bar_);
        (*label)->setObjectName(QLatin1String(name));
        bar_.addPermanentWidget(*label);
        (*label)->hide();
    }
    replayBar_ = new ReplayBar(&bar_);
    bar_.addPermanentWidget(replayBar_);
    replayBar_->hide();
    linkIndicator_ = new QLabel(&bar_);
    linkIndicator_->setObjectName(QStringLiteral("linkIndicator"));
    bar_.addPermanentWidget(linkIndicator_);

    rtcTimer_.setObjectName(QStringLiteral("RTC_Timer"));
    rtcTimer_.setInterval(kClockIntervalMs);
    connect(&rtcTimer_, &QTimer::timeout, this, &StatusBarView::tickClock);
    rtcTimer_.start();
}

void StatusBarView::showLinkStatus(const QString& text)
{
    linkIndicator_->setToolTip(text);
    // The clock keeps room for the longest time of day the locale writes.
    const QFontMetrics metrics(linkIndicator_->font());
    const int clockRoom = clock_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 PM")) + 24;
    const int room = std::max(metrics.averageCharWidth() * 8, bar_.window()->width() - clockRoom - 16);
    linkIndicator_->setText(fitStatusText(text, metrics, room));
}

void StatusBarView::showRecordingIndicator(const QString& text, const QString& tip)
{
    showIndicator(recordingIndicator_, text, tip);
}

void StatusBarView::showReplayIndicator(const QString& text, const QString& tip)
{
    showIndicator(replayIndicator_, text, tip);
}

void StatusBarView::showFileMessage(const QString& text)
{
    bar_.showMessage(text, 10'000);
}

void StatusBarView::tickClock()
{
    clock_->setText(clockText(QTime::currentTime(), QLocale()));
}
