/*
 * Builds the status bar's labels and the replay bar, keeps every text in full, and calls arrange()
 * after each change, so that widths are shared out again and the shown texts are refitted. A
 * repeating timer updates the clock. A single-shot timer ends a file message. The bar's own
 * temporary messages are taken over and shown again as file messages, so they never replace the
 * clock.
 */
#include "ui/StatusBarView.h"

#include "ui/ClockText.h"
#include "ui/FormLayout.h"
#include "ui/ReplayBar.h"
#include "ui/StatusRoom.h"
#include "ui/StatusTextFit.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QStatusBar>
#include <QTime>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A text shortened to fit is told whole in the tooltip, above the tip.
QString tipFor(const QString& shown, const QString& text, const QString& tip)
{
    // Nothing is added to the tip when the label already shows the whole text.
    if (shown == text || text.isEmpty())
        return tip;
    // A shortened text with a tip gives the full text, a line break, then the tip; without a tip,
    // the full text alone.
    return tip.isEmpty() ? text : text + u'\n' + tip;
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
    // Widgets added with addWidget sit on the left, and a temporary message hides them; that is
    // why messageChanged redirects such messages.
    bar_.addWidget(clock_);
    fileMessageLabel_ = new QLabel(&bar_);
    fileMessageLabel_->setObjectName(QStringLiteral("fileMessage"));
    // Stretch 1: the message label takes the spare width on the left.
    bar_.addWidget(fileMessageLabel_, 1);
    // Left of the link indicator, shown only while there is something to say.
    for (auto [label, name] :
         {std::pair{&recordingIndicator_, "recordingIndicator"}, std::pair{&replayIndicator_, "replayIndicator"}}) {
        *label = new QLabel(&bar_);
        (*label)->setObjectName(QLatin1String(name));
        // Permanent widgets line up from left to right in the order added: recording, replay,
        // replay bar, link.
        bar_.addPermanentWidget(*label);
        (*label)->hide();
    }
    replayBar_ = new ReplayBar(&bar_);
    bar_.addPermanentWidget(replayBar_);
    replayBar_->hide();
    linkIndicator_ = new QLabel(&bar_);
    linkIndicator_->setObjectName(QStringLiteral("linkIndicator"));
    bar_.addPermanentWidget(linkIndicator_);

    fileMessageTimer_.setSingleShot(true);
    fileMessageTimer_.setInterval(kFileMessageMs);
    // The timer is single-shot, so a message ends once, kFileMessageMs after it was last shown.
    connect(&fileMessageTimer_, &QTimer::timeout, this, &StatusBarView::endFileMessage);
    connect(&bar_, &QStatusBar::messageChanged, this, &StatusBarView::messageChanged);

    rtcTimer_.setObjectName(QStringLiteral("RTC_Timer"));
    rtcTimer_.setInterval(kClockIntervalMs);
    connect(&rtcTimer_, &QTimer::timeout, this, &StatusBarView::tickClock);
    // The timer starts here, but the label stays empty until the first tick.
    rtcTimer_.start();
}

void StatusBarView::showLinkStatus(const QString& text)
{
    linkText_ = text;
    linkIndicator_->setToolTip(text);
    arrange();
}

void StatusBarView::showRecordingIndicator(const QString& text, const QString& tip)
{
    recordingText_ = text;
    recordingTip_ = tip;
    // Visibility is set before arrange(), which gives room only to indicators that are not hidden.
    recordingIndicator_->setVisible(!text.isEmpty());
    arrange();
}

void StatusBarView::showReplayIndicator(const QString& text, const QString& tip)
{
    replayText_ = text;
    replayTip_ = tip;
    replayIndicator_->setVisible(!text.isEmpty());
    arrange();
}

void StatusBarView::showReplayBar(bool shown)
{
    replayBar_->setVisible(shown);
    arrange();
}

void StatusBarView::showFileMessage(const QString& text, const QString& full)
{
    fileMessage_ = text;
    // With no full text, the tooltip and the signal carry the shown text.
    fileMessageFull_ = full.isEmpty() ? text : full;
    // Restarting the timer gives a new message its whole ten seconds, even while an earlier one is
    // still showing.
    fileMessageTimer_.start();
    arrange();
    emit fileMessageShown(fileMessageFull_);
}

void StatusBarView::endFileMessage()
{
    fileMessageTimer_.stop();
    // With no message shown there is nothing to clear or rearrange; the timer has been stopped
    // anyway.
    if (fileMessage_.isEmpty())
        return;
    fileMessage_.clear();
    fileMessageFull_.clear();
    fileMessageLabel_->clear();
    fileMessageLabel_->setToolTip({});
    arrange();
}

void StatusBarView::messageChanged(const QString& shown)
{
    // The bar's own message would hide the clock: it becomes a passing
    // message beside it (an empty one, as a menu item's empty tip, is none).
    if (shown.isEmpty())
        return;
    const QString text = shown;
    // clearMessage hands an empty text back to this slot, which returns at the test above.
    bar_.clearMessage();
    showFileMessage(text);
}

void StatusBarView::arrange()
{
    constexpr int kGap = 8; // about what the bar puts between its items
    // kGap is taken off at both ends, and a visible replay bar takes its width plus a gap.
    int free = bar_.window()->width() - 2 * kGap;
    if (!replayBar_->isHidden())
        free -= replayBar_->sizeHint().width() + kGap;
    // The clock keeps room for the longest time of day the locale writes
    // (a morning and an afternoon time, for locales with AM and PM).
    const QFontMetrics clockMetrics(clock_->font());
    const QLocale locale;
    // The room is the wider of the two times plus three gaps, and the label is one gap narrower. A
    // 60-pixel text gives clockRoom 84 and a label width of 76.
    const int clockRoom = std::max(clockMetrics.horizontalAdvance(clockText(QTime(10, 58, 58), locale)),
                                   clockMetrics.horizontalAdvance(clockText(QTime(22, 58, 58), locale)))
        + 3 * kGap;
    clock_->setFixedWidth(clockRoom - kGap);
    const QFontMetrics messageMetrics(fileMessageLabel_->font());
    // A message gets its own width plus two gaps, but no more than three quarters of free less the
    // clock's room. With free 1000 and clockRoom 84, that is at most 666.
    const int messageRoom = fileMessage_.isEmpty()
        ? 0
        : std::max(0, std::min(messageMetrics.horizontalAdvance(fileMessage_) + 2 * kGap, free * 3 / 4 - clockRoom));
    const int left = clockRoom + messageRoom;

    // The indicators shown get what they need, and the link indicator the
    // rest; when that is too little, the indicators share all but the link's
    // least (StatusRoom.h).
    const int least = linkIndicator_->fontMetrics().averageCharWidth() * 8;
    // least is eight average characters, the least the link indicator ever gets. Indicator refers
    // to the member strings rather than copying them.
    struct Indicator {
        QLabel* label;
        const QString& text;
        const QString& tip;
    };
    std::vector<Indicator> shown;
    std::vector<int> needs;
    for (const Indicator& indicator : {Indicator{recordingIndicator_, recordingText_, recordingTip_},
                                       Indicator{replayIndicator_, replayText_, replayTip_}}) {
        if (indicator.label->isHidden())
            continue;
        shown.push_back(indicator);
        needs.push_back(indicator.label->fontMetrics().horizontalAdvance(indicator.text));
    }
    // rest is what is left after the clock, the message and one gap per shown indicator.
    const int rest = free - left - kGap * static_cast<int>(shown.size());
    // The indicators share rest less least, so that the link keeps its least. Each width from
    // shareRoom is taken from linkRoom below.
    const std::vector<int> widths = shareRoom(rest - least, needs, least);
    int linkRoom = rest;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Indicator& indicator = shown[i];
        // Each shown indicator is fitted to its share, and its tooltip carries the full text when
        // the text was shortened.
        const QString fitted = fitStatusText(indicator.text, indicator.label->fontMetrics(), widths[i]);
        indicator.label->setText(fitted);
        indicator.label->setToolTip(tipFor(fitted, indicator.text, indicator.tip));
        linkRoom -= widths[i];
    }
    // The link gets what the indicators left, but never less than least.
    linkIndicator_->setText(fitStatusText(linkText_, linkIndicator_->fontMetrics(), std::max(least, linkRoom)));

    if (!fileMessage_.isEmpty()) {
        // The label gets its room less the two gaps added above; the tooltip always holds the full
        // text.
        fileMessageLabel_->setText(fitStatusText(fileMessage_, messageMetrics, std::max(0, messageRoom - 2 * kGap)));
        fileMessageLabel_->setToolTip(fileMessageFull_);
    }
}

void StatusBarView::tickClock()
{
    // Called every kClockIntervalMs, so a change of second shows within that time.
    clock_->setText(clockText(QTime::currentTime(), QLocale()));
}
