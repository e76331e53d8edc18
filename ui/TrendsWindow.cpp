#include "ui/TrendsWindow.h"

#include "analysis/RangeStatistics.h"
#include "analysis/TrendReadouts.h"
#include "ui/FileDialogs.h"
#include "ui/StatisticsPanel.h"
#include "ui/TrendImage.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendPlots.h"
#include "ui/TrendTimeText.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

using Span = TrendTimeView::Span;

// A value older than this at the crosshair is not shown as its value.
constexpr std::int64_t kCursorStaleMs = 10'000;

const QString kGroup = QStringLiteral("trends");

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

TrendsWindow::TrendsWindow(const ReadingHistory& history, QWidget* parent)
    : QMainWindow(parent, Qt::Window)
    , history_(history)
{
    setObjectName(QStringLiteral("frmTrends"));
    setWindowTitle(tr("Trends \u2014 Talvo_to_pc"));
    resize(1100, 820);

    plots_ = new TrendPlotArea(history_, this);
    statistics_ = new StatisticsPanel(this);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(plots_);
    splitter_->addWidget(statistics_);
    splitter_->setStretchFactor(0, 4);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(0, false);
    setCentralWidget(splitter_);

    cursorText_ = new QLabel(this);
    cursorText_->setObjectName(QStringLiteral("cursorReadout"));
    cursorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stateText_ = new QLabel(this);
    stateText_->setObjectName(QStringLiteral("trendState"));
    statusBar()->addWidget(cursorText_, 1);
    statusBar()->addPermanentWidget(stateText_);

    buildToolBar();
    loadSettings();

    connect(plots_, &TrendPlotArea::zoomRequested, this, [this](double factor, std::int64_t centre) {
        view_.zoom(factor, centre, history_.firstMs(), history_.lastMs());
        applyView();
    });
    connect(plots_, &TrendPlotArea::panRequested, this, [this](std::int64_t delta) {
        view_.pan(delta, history_.firstMs(), history_.lastMs());
        applyView();
    });
    connect(plots_, &TrendPlotArea::fitRequested, this, &TrendsWindow::fitAll);
    connect(plots_, &TrendPlotArea::rangeSelected, this, &TrendsWindow::selectRange);
    connect(plots_, &TrendPlotArea::cursorMoved, this, [this](std::int64_t t) {
        cursorText_->setText(readoutAt(t));
        emit cursorTimeChanged(t);
    });
    connect(plots_, &TrendPlotArea::cursorLeft, this, [this] {
        cursorText_->clear();
        emit cursorTimeChanged(std::nullopt);
    });

    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &TrendsWindow::pacedRefresh);
    showState();
}

TrendsWindow::~TrendsWindow()
{
    saveSettings();
}

void TrendsWindow::buildToolBar()
{
    QToolBar* bar = addToolBar(tr("Trends"));
    bar->setObjectName(QStringLiteral("trendsToolBar"));
    bar->setMovable(false);

    bar->addWidget(new QLabel(tr("Span "), bar));
    span_ = new QComboBox(bar);
    span_->setObjectName(QStringLiteral("trendSpan"));
    span_->setFocusPolicy(Qt::NoFocus); // Space stays Pause
    span_->addItem(tr("1 min"), int(Span::OneMinute));
    span_->addItem(tr("10 min"), int(Span::TenMinutes));
    span_->addItem(tr("1 h"), int(Span::OneHour));
    span_->addItem(tr("Everything"), int(Span::Everything));
    span_->setCurrentIndex(int(view_.span()));
    connect(span_, &QComboBox::activated, this, [this](int index) {
        setSpan(Span(span_->itemData(index).toInt()));
        follow();
    });
    bar->addWidget(span_);

    pause_ = bar->addAction(tr("Pause"));
    pause_->setObjectName(QStringLiteral("trendPause"));
    pause_->setCheckable(true);
    pause_->setShortcut(QKeySequence(Qt::Key_Space));
    pause_->setToolTip(tr("Freeze the view; the readings keep being kept (Space: pause or follow)"));
    connect(pause_, &QAction::triggered, this, &TrendsWindow::togglePause);
    follow_ = bar->addAction(tr("Follow"));
    follow_->setObjectName(QStringLiteral("trendFollow"));
    follow_->setShortcut(QKeySequence(Qt::Key_End));
    follow_->setToolTip(tr("Follow the newest readings (End)"));
    connect(follow_, &QAction::triggered, this, &TrendsWindow::follow);
    QAction* fit = bar->addAction(tr("Fit All"));
    fit->setObjectName(QStringLiteral("trendFit"));
    fit->setToolTip(tr("Show the whole run (or double-click the plots)"));
    connect(fit, &QAction::triggered, this, &TrendsWindow::fitAll);
    bar->addSeparator();

    plotsMenu_ = new QMenu(tr("Plots"), this);
    plotsMenu_->setObjectName(QStringLiteral("trendPlotsMenu"));
    for (const TrendPlotDef& def : trendPlotDefs()) {
        QAction* a = plotsMenu_->addAction(text(def.title));
        a->setObjectName(QStringLiteral("plot_") + text(def.key));
        a->setCheckable(true);
        a->setChecked(true);
        plotActions_.push_back(a);
    }
    plotsMenu_->addSeparator();
    waveformAction_ = plotsMenu_->addAction(tr("CO2 Waveform"));
    waveformAction_->setObjectName(QStringLiteral("plot_waveform"));
    waveformAction_->setCheckable(true);
    waveformAction_->setChecked(true);
    const auto chosen = [this] {
        std::vector<bool> shown;
        for (QAction* a : plotActions_)
            shown.push_back(a->isChecked());
        setShownPlots(shown, waveformAction_->isChecked());
    };
    for (QAction* a : plotActions_)
        connect(a, &QAction::triggered, this, chosen);
    connect(waveformAction_, &QAction::triggered, this, chosen);
    auto* plotsButton = new QToolButton(bar);
    plotsButton->setText(tr("Plots"));
    plotsButton->setMenu(plotsMenu_);
    plotsButton->setPopupMode(QToolButton::InstantPopup);
    plotsButton->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(plotsButton);

    QAction* marker = bar->addAction(tr("Add Marker"));
    marker->setObjectName(QStringLiteral("trendAddMarker"));
    marker->setShortcut(QKeySequence(Qt::Key_M));
    marker->setToolTip(tr("Mark this moment of the run, with an optional short text (M)"));
    connect(marker, &QAction::triggered, this, &TrendsWindow::markerRequested);

    QAction* image = bar->addAction(tr("Save Image\u2026"));
    image->setObjectName(QStringLiteral("trendSaveImage"));
    connect(image, &QAction::triggered, this, &TrendsWindow::askImage);

    // The same in a File menu, with what others add (Save Report…) and Close.
    fileMenu_ = menuBar()->addMenu(tr("&File"));
    fileMenu_->setObjectName(QStringLiteral("trendsFileMenu"));
    fileMenu_->addAction(image);
    fileEnd_ = fileMenu_->addSeparator();
    QAction* close = fileMenu_->addAction(tr("&Close"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
}

QAction* TrendsWindow::addFileAction(const QString& text)
{
    auto* action = new QAction(text, fileMenu_);
    fileMenu_->insertAction(fileEnd_, action);
    return action;
}

void TrendsWindow::setSpan(Span span)
{
    view_.setSpan(span);
    span_->setCurrentIndex(span_->findData(int(span)));
    saveSettings();
    applyView();
}

void TrendsWindow::pause()
{
    view_.pause(history_.firstMs(), history_.lastMs());
    applyView();
}

void TrendsWindow::follow()
{
    view_.follow();
    applyView();
}

void TrendsWindow::togglePause()
{
    if (view_.isFollowing())
        pause();
    else
        follow();
}

void TrendsWindow::fitAll()
{
    view_.fit(history_.firstMs(), std::max(history_.lastMs(), history_.firstMs() + TrendTimeView::kMinWidthMs));
    applyView();
}

void TrendsWindow::selectRange(std::int64_t fromMs, std::int64_t toMs)
{
    const RangeStatistics stats = rangeStatistics(history_, fromMs, toMs);
    if (!statistics_->hasStatistics()) {
        // The first range: give the table room for every readout.
        const int total = splitter_->height();
        const int table = std::min(total / 3, statistics_->sizeHint().height() + 120);
        splitter_->setSizes({total - table, table});
    }
    statistics_->setStatistics(stats, history_.firstMs());
    plots_->showSelection(TimeRange{stats.fromMs, stats.toMs});
}

void TrendsWindow::setShownPlots(const std::vector<bool>& shown, bool waveform)
{
    for (std::size_t i = 0; i < plotActions_.size() && i < shown.size(); ++i)
        plotActions_[i]->setChecked(shown[i]);
    waveformAction_->setChecked(waveform);
    plots_->setShownPlots(shown, waveform);
    saveSettings();
}

void TrendsWindow::applyView()
{
    showState();
    refresh();
}

void TrendsWindow::refresh()
{
    QElapsedTimer clock;
    clock.start();
    drawnRevision_ = history_.revision();
    plots_->draw(view_.range(history_.firstMs(), history_.lastMs()));
    lastRedrawMs_ = double(clock.nsecsElapsed()) / 1e6;
    ++redraws_;
}

void TrendsWindow::pacedRefresh()
{
    if (!isVisible())
        return;
    if (view_.isFollowing() && history_.revision() != drawnRevision_)
        refresh();
    showState();
    const TimeRange r = plots_->drawnRange();
    refreshTimer_.start(RefreshPacing::intervalMs(lastRedrawMs_, r.width(), plots_->columns()));
}

void TrendsWindow::showState()
{
    pause_->setChecked(!view_.isFollowing());
    follow_->setEnabled(!view_.isFollowing());
    QString state = view_.isFollowing() ? tr("Following") : tr("Paused");
    if (!history_.isEmpty())
        state += tr(" \u2014 run %1").arg(elapsedText(history_.lastMs() - history_.firstMs(), false));
    if (history_.full())
        state += tr(" \u2014 history full: later readings are not kept");
    stateText_->setText(state);
}

void TrendsWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    refresh();
    refreshTimer_.start(0);
}

void TrendsWindow::hideEvent(QHideEvent* event)
{
    refreshTimer_.stop();
    QMainWindow::hideEvent(event);
}

QString TrendsWindow::readoutAt(std::int64_t timeMs) const
{
    QStringList parts{elapsedText(timeMs - history_.firstMs())};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto value = [&](const std::optional<ReadingHistory::TimedValue>& v, double scale) {
        if (!v || timeMs - v->timeMs > kCursorStaleMs)
            return QStringLiteral("\u2013");
        return locale.toString(v->value * scale, 'f', scale < 1 ? 1 : 0);
    };
    if (plots_->waveformShown() && plots_->shownPlots().front())
        parts << tr("waveform %1").arg(value(history_.waveformAt(timeMs), 0.1));
    for (const TrendReadout& t : kTrendReadouts) {
        QString part
            = text(t.shortTitle) + u' ' + value(history_.valueAt(t.readout, timeMs), readoutScaled(t.readout, 1));
        if (!t.unit.empty())
            part += u' ' + text(t.unit);
        parts << part;
    }
    return parts.join(QStringLiteral("   "));
}

QString TrendsWindow::imageTitle() const
{
    const TimeRange r = plots_->drawnRange();
    return tr("Talvo_to_pc trends, %1 to %2 after the first reading (%3)")
        .arg(elapsedText(r.fromMs - history_.firstMs(), false), elapsedText(r.toMs - history_.firstMs(), false),
             durationText(r.width()));
}

QString TrendsWindow::saveImage(const QString& path)
{
    return saveTrendImage(*plots_, path, imageTitle());
}

void TrendsWindow::askImage()
{
    const QString path = askSaveFile(this, tr("Save Trends Image"), QStringLiteral("trends.png"),
                                     tr("PNG images (*.png);;SVG drawings (*.svg);;PDF documents (*.pdf)"));
    if (path.isEmpty())
        return;
    if (const QString why = saveImage(path); !why.isEmpty())
        QMessageBox::warning(this, tr("Save Trends Image"), tr("The image could not be saved: %1").arg(why));
}

void TrendsWindow::saveSettings() const
{
    QSettings settings;
    settings.beginGroup(kGroup);
    QStringList shown;
    for (std::size_t i = 0; i < plotActions_.size(); ++i) {
        if (plotActions_[i]->isChecked())
            shown << text(trendPlotDefs()[i].key);
    }
    settings.setValue(QStringLiteral("plots"), shown);
    settings.setValue(QStringLiteral("waveform"), waveformAction_->isChecked());
    settings.setValue(QStringLiteral("span"), int(view_.span()));
}

void TrendsWindow::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    std::vector<bool> shown(trendPlotDefs().size(), true);
    if (settings.contains(QStringLiteral("plots"))) {
        const QStringList keys = settings.value(QStringLiteral("plots")).toStringList();
        for (std::size_t i = 0; i < shown.size(); ++i)
            shown[i] = keys.contains(text(trendPlotDefs()[i].key));
    }
    const bool waveform = settings.value(QStringLiteral("waveform"), true).toBool();
    const int span = settings.value(QStringLiteral("span"), int(Span::TenMinutes)).toInt();
    if (span >= int(Span::OneMinute) && span <= int(Span::Everything)) {
        view_.setSpan(Span(span));
        span_->setCurrentIndex(span_->findData(span));
    }
    for (std::size_t i = 0; i < plotActions_.size(); ++i)
        plotActions_[i]->setChecked(shown[i]);
    waveformAction_->setChecked(waveform);
    plots_->setShownPlots(shown, waveform);
}
