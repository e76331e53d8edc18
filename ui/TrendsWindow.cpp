/*
 * Builds and runs the Trends window: a vertical splitter with the plot area above the statistics
 * table, a toolbar, a File menu, and a status bar holding the crosshair, cursor-difference and
 * state labels. view_ decides the time range, and each change to it goes through applyView, which
 * updates the state text and redraws the plots over view_.range() of the history's first and last
 * times. While the window is visible, a single-shot timer calls pacedRefresh, which redraws only
 * when following and the history's revision has changed, then re-arms itself with an interval from
 * RefreshPacing. Plot choice, waveform and span are read from the settings at construction and
 * written back on each change. An application-wide event filter sends the window's keys to
 * windowKey unless a text field has them.
 */
#include "ui/TrendsWindow.h"

#include "analysis/ElapsedText.h"
#include "analysis/RangeStatistics.h"
#include "analysis/TrendReadouts.h"
#include "analysis/VisibleDataCsv.h"
#include "ui/FileDialogs.h"
#include "ui/StatisticsPanel.h"
#include "ui/TrendImage.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendPlots.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

using Span = TrendTimeView::Span;

// A value older than this at the crosshair is not shown as its value.
constexpr std::int64_t kCursorStaleMs = 10'000;
// + multiplies the view's width by 0.8 and − by 1/0.8 = 1.25, so one press of each gives back the
// same width, before any limit view_.zoom applies.
constexpr double kKeyZoom = 0.8; // + once: the view 80 % as wide
constexpr double kKeyPan = 0.1; // Left or Right once: a tenth of the view

// Whether a widget takes typed keys (Left, Right, Space, letters) itself.
bool isTextField(const QObject* o)
{
    // An editable combo box takes typed text, so it keeps its keys; a non-editable one, such as
    // the span box, does not.
    if (const auto* combo = qobject_cast<const QComboBox*>(o))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o)
        || qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QTextEdit*>(o);
}

// Settings group for all this window remembers: shown plots, waveform, span and the image size.
const QString kGroup = QStringLiteral("trends");

// Converts by explicit length, so the string views from the tables need not end in a null.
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
    // As large as is useful, within the screen (a 1024 x 768 one included),
    // leaving room for the window's frame.
    const QRect screenRect = screen() ? screen()->availableGeometry() : QRect(0, 0, 1100, 820);
    // For example, a 1024 x 768 screen with 1024 x 728 available gives 1008 x 688; larger screens
    // stop at 1100 x 820.
    resize(std::min(1100, screenRect.width() - 16), std::min(820, screenRect.height() - 40));

    plots_ = new TrendPlotArea(history_, this);
    statistics_ = new StatisticsPanel(this);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(plots_);
    splitter_->addWidget(statistics_);
    // The plots take four parts of the height for each part the table gets; the plots cannot be
    // collapsed, the table can.
    splitter_->setStretchFactor(0, 4);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(0, false);
    setCentralWidget(splitter_);

    cursorText_ = new QLabel(this);
    cursorText_->setObjectName(QStringLiteral("cursorReadout"));
    cursorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stateText_ = new QLabel(this);
    stateText_->setObjectName(QStringLiteral("trendState"));
    deltaText_ = new QLabel(this);
    deltaText_->setObjectName(QStringLiteral("cursorDifference"));
    deltaText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    deltaText_->hide();
    // The crosshair's values are long: they wrap rather than widen the window.
    cursorText_->setWordWrap(true);
    cursorText_->setMinimumWidth(200);
    // Stretch 1 gives the crosshair text the spare width; the state label stays at the right as a
    // permanent widget.
    statusBar()->addWidget(cursorText_, 1);
    statusBar()->addWidget(deltaText_);
    statusBar()->addPermanentWidget(stateText_);

    // The toolbar must exist before loadSettings, which checks its plot and waveform actions and
    // sets the span box.
    buildToolBar();
    loadSettings();

    // Mouse zoom and pan are limited by view_ to the history's first and last times, then redrawn
    // through applyView.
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
    // The crosshair text is rebuilt for the new time and the time passed on to the owner; leaving
    // the plots clears it and sends nothing.
    connect(plots_, &TrendPlotArea::cursorMoved, this, [this](std::int64_t t) {
        cursorText_->setText(readoutAt(t));
        emit cursorTimeChanged(t);
    });
    connect(plots_, &TrendPlotArea::cursorLeft, this, [this] {
        cursorText_->clear();
        emit cursorTimeChanged(std::nullopt);
    });
    // The plot area asks for the waveform to flip: the current plot choice is kept and the
    // waveform action's state inverted, then applied and saved as a menu choice would be.
    connect(plots_, &TrendPlotArea::waveformToggled, this, [this] {
        std::vector<bool> shown;
        for (QAction* a : plotActions_)
            shown.push_back(a->isChecked());
        setShownPlots(shown, !waveformAction_->isChecked());
    });
    connect(plots_, &TrendPlotArea::markerAtRequested, this, &TrendsWindow::markerAtRequested);
    // The difference label is hidden while its text is empty, which is when neither cursor is set.
    connect(plots_, &TrendPlotArea::cursorsChanged, this, [this] {
        deltaText_->setText(cursorDifferenceText());
        deltaText_->setVisible(!deltaText_->text().isEmpty());
    });
    // The window's keys work wherever its focus is, unless a text field
    // takes them.
    qApp->installEventFilter(this);

    // Single-shot, because pacedRefresh re-arms it with a fresh interval each time; showEvent
    // starts it and hideEvent stops it.
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &TrendsWindow::pacedRefresh);
    showState();
}

TrendsWindow::~TrendsWindow()
{
    // Writes the settings once more as the window goes.
    saveSettings();
}

void TrendsWindow::buildToolBar()
{
    QToolBar* bar = addToolBar(tr("Trends"));
    toolBar_ = bar;
    bar->setObjectName(QStringLiteral("trendsToolBar"));
    bar->setMovable(false);

    // The span label and box are kept as actions so setFinishedRun can hide them with Pause and
    // Follow.
    spanLabelAction_ = bar->addWidget(new QLabel(tr("Span "), bar));
    span_ = new QComboBox(bar);
    span_->setObjectName(QStringLiteral("trendSpan"));
    span_->setFocusPolicy(Qt::NoFocus); // Space stays Pause
    span_->addItem(tr("1 min"), int(Span::OneMinute));
    span_->addItem(tr("10 min"), int(Span::TenMinutes));
    span_->addItem(tr("1 h"), int(Span::OneHour));
    span_->addItem(tr("Everything"), int(Span::Everything));
    span_->setCurrentIndex(int(view_.span()));
    // activated fires only on the user's choice, not on setCurrentIndex; choosing a span also
    // resumes following.
    connect(span_, &QComboBox::activated, this, [this](int index) {
        setSpan(Span(span_->itemData(index).toInt()));
        follow();
    });
    spanAction_ = bar->addWidget(span_);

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
    fit->setToolTip(tr("Show the whole run (or double-click the plots); + and \u2212 zoom, Left and Right move"));
    connect(fit, &QAction::triggered, this, &TrendsWindow::fitAll);
    bar->addSeparator();

    plotsMenu_ = new QMenu(tr("Plots"), this);
    plotsMenu_->setObjectName(QStringLiteral("trendPlotsMenu"));
    // One checkable action per plot, in trendPlotDefs() order; that index is how setShownPlots,
    // saveSettings and loadSettings match actions to plots.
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
    // Shared by every plot action and the waveform action: it gathers all their checks and applies
    // them together.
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
    auto* copyImageAction = new QAction(tr("Copy Image"), this);
    copyImageAction->setObjectName(QStringLiteral("trendCopyImage"));
    copyImageAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copyImageAction, &QAction::triggered, this, &TrendsWindow::copyImage);
    auto* exportData = new QAction(tr("Export Visible Data\u2026"), this);
    exportData->setObjectName(QStringLiteral("trendExportData"));
    connect(exportData, &QAction::triggered, this, &TrendsWindow::askVisibleData);

    // The same in a File menu, with what others add (Save Report…) and Close.
    fileMenu_ = menuBar()->addMenu(tr("&File"));
    fileMenu_->setObjectName(QStringLiteral("trendsFileMenu"));
    fileMenu_->addAction(image);
    fileMenu_->addAction(copyImageAction);
    fileMenu_->addAction(exportData);
    // fileEnd_ is the separator above Close; addFileAction inserts before it, so added items stay
    // above Close.
    fileEnd_ = fileMenu_->addSeparator();
    QAction* close = fileMenu_->addAction(tr("&Close"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
}

void TrendsWindow::setNotice(const QString& text, const QString& details)
{
    // The notice bar is made on the first notice, on a row of its own below the main toolbar; its
    // view action is disabled so it cannot be hidden from the toolbar context menu.
    if (!noticeText_) {
        addToolBarBreak(Qt::TopToolBarArea);
        auto* bar = addToolBar(tr("Notice"));
        bar->setObjectName(QStringLiteral("trendNoticeBar"));
        bar->setMovable(false);
        bar->toggleViewAction()->setEnabled(false);
        noticeText_ = new QLabel(bar);
        noticeText_->setObjectName(QStringLiteral("trendNotice"));
        noticeText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        noticeText_->setStyleSheet(QStringLiteral("QLabel { color: #8a1c00; font-weight: bold; padding: 2px 6px; }"));
        bar->addWidget(noticeText_);
    }
    noticeText_->setText(text);
    noticeText_->setToolTip(details);
}

QString TrendsWindow::notice() const
{
    // Empty until a notice has been set.
    return noticeText_ ? noticeText_->text() : QString();
}

QAction* TrendsWindow::addFileAction(const QString& text)
{
    // Owned by the File menu; the caller connects it.
    auto* action = new QAction(text, fileMenu_);
    fileMenu_->insertAction(fileEnd_, action);
    return action;
}

void TrendsWindow::setSpan(Span span)
{
    // Does not resume following by itself; the span box's handler calls follow after it.
    view_.setSpan(span);
    span_->setCurrentIndex(span_->findData(int(span)));
    saveSettings();
    applyView();
}

void TrendsWindow::pause()
{
    // Pausing fixes the view at the range it covers now, which needs the history's bounds.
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
    // The fitted range is at least kMinWidthMs wide: with a single reading, where first equals
    // last, the end is put kMinWidthMs after the first.
    view_.fit(history_.firstMs(), std::max(history_.lastMs(), history_.firstMs() + TrendTimeView::kMinWidthMs));
    applyView();
}

void TrendsWindow::selectRange(std::int64_t fromMs, std::int64_t toMs)
{
    const RangeStatistics stats = rangeStatistics(history_, fromMs, toMs);
    // Only the first range resizes the splitter; later ranges keep whatever height the user gave
    // the table.
    if (!statistics_->hasStatistics()) {
        // The first range: give the table room for every readout.
        const int total = splitter_->height();
        // The table gets its preferred height plus 120 px, at most a third: a 900 px splitter with
        // a 400 px hint gives min(300, 520) = 300 for the table and 600 for the plots.
        const int table = std::min(total / 3, statistics_->sizeHint().height() + 120);
        splitter_->setSizes({total - table, table});
    }
    statistics_->setStatistics(stats, history_.firstMs());
    // The plots mark the range the statistics report, stats.fromMs to stats.toMs, not the raw
    // request.
    plots_->showSelection(TimeRange{stats.fromMs, stats.toMs});
}

void TrendsWindow::clearSelection()
{
    statistics_->clear();
    plots_->showSelection(std::nullopt);
    emit selectionCleared();
}

void TrendsWindow::setFinishedRun()
{
    finished_ = true;
    // A finished run allows markers at any time and is paused over the whole history; with its
    // follow controls hidden and windowKey refusing Space and End, the keys and buttons that
    // follow are gone.
    plots_->setMarkersAnywhere(true);
    view_.pause(history_.firstMs(), history_.lastMs());
    for (QAction* a : {spanAction_, spanLabelAction_, pause_, follow_})
        a->setVisible(false);
    showState();
}

void TrendsWindow::zoomBy(double factor)
{
    const TimeRange r = plots_->drawnRange();
    // Zooms about the middle of the drawn range: drawn 0 to 600000 ms gives a centre of 300000.
    view_.zoom(factor, r.fromMs + r.width() / 2, history_.firstMs(), history_.lastMs());
    applyView();
}

void TrendsWindow::panBy(double share)
{
    // The shift is a share of the drawn width, rounded to whole ms: 0.1 of a 600000 ms view moves
    // it 60000 ms, and a negative share moves it earlier.
    view_.pan(std::llround(double(plots_->drawnRange().width()) * share), history_.firstMs(), history_.lastMs());
    applyView();
}

bool TrendsWindow::windowKey(int key, Qt::KeyboardModifiers modifiers, bool act)
{
    // Only plain keys, keypad keys or Shift: any Ctrl, Alt or Meta leaves the key to shortcuts
    // such as Ctrl+Shift+C, and allowing Shift lets a shifted + still zoom.
    if (modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    // With act false this only reports that the key is the window's, as the ShortcutOverride pass
    // needs; with act true it also runs it.
    const auto run = [act](auto&& f) {
        if (act)
            f();
        return true;
    };
    switch (key) {
    // In a finished run Space and End are not the window's keys, so they go on to other handlers.
    case Qt::Key_Space: return !finished_ && run([this] { togglePause(); });
    case Qt::Key_End: return !finished_ && run([this] { follow(); });
    case Qt::Key_M: return run([this] { emit markerRequested(); });
    case Qt::Key_Plus:
    // = shares its key with + on many keyboards, so both zoom in.
    case Qt::Key_Equal: return run([this] { zoomBy(kKeyZoom); });
    case Qt::Key_Minus: return run([this] { zoomBy(1 / kKeyZoom); });
    case Qt::Key_Left: return run([this] { panBy(-kKeyPan); });
    case Qt::Key_Right: return run([this] { panBy(kKeyPan); });
    case Qt::Key_Escape: return run([this] { clearSelection(); });
    default: return false;
    }
}

bool TrendsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of every object in the application, so all but key events pass at
    // once.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys in other windows, or in a text field, are left to them.
    if (!widget || widget->window() != this || isTextField(widget))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Taken before any shortcut or the focused widget (a table, a button)
    // can use it: first the override, then the key itself.
    if (!windowKey(key->key(), key->modifiers(), event->type() == QEvent::KeyPress))
        return false;
    event->accept();
    return true;
}

void TrendsWindow::setShownPlots(const std::vector<bool>& shown, bool waveform)
{
    // Extra entries on either side are ignored here; the plot area gets the vector as given.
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
    // The revision is taken before drawing so pacedRefresh can skip redraws while no reading has
    // come; the draw's cost is kept in ms for the pacing.
    drawnRevision_ = history_.revision();
    plots_->draw(view_.range(history_.firstMs(), history_.lastMs()));
    lastRedrawMs_ = double(clock.nsecsElapsed()) / 1e6;
    ++redraws_;
}

void TrendsWindow::pacedRefresh()
{
    // A hidden window returns without re-arming the timer; showEvent starts it again.
    if (!isVisible())
        return;
    // A paused view is not redrawn here since its range does not move; only the state text, with
    // the run length and history-full warning, is updated.
    if (view_.isFollowing() && history_.revision() != drawnRevision_)
        refresh();
    showState();
    const TimeRange r = plots_->drawnRange();
    // The next interval comes from the last redraw's cost, the drawn width and the plot columns.
    refreshTimer_.start(RefreshPacing::intervalMs(lastRedrawMs_, r.width(), plots_->columns()));
}

void TrendsWindow::showState()
{
    pause_->setChecked(!view_.isFollowing());
    follow_->setEnabled(!view_.isFollowing());
    QString state = finished_ ? tr("Finished run") : view_.isFollowing() ? tr("Following") : tr("Paused");
    // The run length is the last reading's time minus the first's.
    if (!history_.isEmpty())
        state += tr(" \u2014 run %1").arg(elapsedText(history_.lastMs() - history_.firstMs(), false));
    if (history_.full())
        state += tr(" \u2014 history full: later readings are not kept");
    stateText_->setText(state);
}

void TrendsWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Draws at once on show, then starts the pacing loop from an immediate timeout.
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
    // The text starts with the time since the first reading, then one part per readout, joined by
    // three spaces.
    QStringList parts{elapsedText(timeMs - history_.firstMs())};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto value = [&](const std::optional<ReadingHistory::TimedValue>& v, double scale) {
        // A missing value, or one more than kCursorStaleMs older than the crosshair, shows as a
        // dash: a value from 5000 ms read at 16000 ms is 11000 ms old, so a dash.
        if (!v || timeMs - v->timeMs > kCursorStaleMs)
            return QStringLiteral("\u2013");
        // A scale below 1 gives one decimal, otherwise none; the waveform uses 0.1, so a raw 381
        // reads 38.1.
        return locale.toString(v->value * scale, 'f', scale < 1 ? 1 : 0);
    };
    // The waveform part is added only when the waveform is shown and the first plot is shown.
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

QString TrendsWindow::saveImage(const QString& path, QSize size)
{
    return saveTrendImage(*plots_, path, imageTitle(), size);
}

void TrendsWindow::copyImage()
{
    // Copies the plots at their size on screen, unlike saveImage, which can take a chosen size;
    // the note stays 5 s.
    QGuiApplication::clipboard()->setImage(plots_->toPixmap(plots_->width(), plots_->height()).toImage());
    statusBar()->showMessage(tr("The image of the plots is on the clipboard"), 5000);
}

QString TrendsWindow::exportVisibleData(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const TimeRange r = plots_->drawnRange();
    if (!writeVisibleDataCsv(history_, r.fromMs, r.toMs, plots_->waveformShown(), file)) {
        // The error text is taken before the write is cancelled.
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

void TrendsWindow::askVisibleData()
{
    const QString path = askSaveFile(this, tr("Export Visible Data"), QStringLiteral("trends.csv"),
                                     tr("CSV files (*.csv)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    if (const QString why = exportVisibleData(path); !why.isEmpty())
        QMessageBox::warning(this, tr("Export Visible Data"), tr("The data could not be written: %1").arg(why));
}

QString TrendsWindow::cursorDifferenceText() const
{
    const auto a = plots_->cursorA();
    const auto b = plots_->cursorB();
    if (!a && !b)
        return {};
    const std::int64_t origin = history_.firstMs();
    QStringList parts;
    if (a)
        parts << tr("A %1").arg(elapsedText(*a - origin));
    if (b)
        parts << tr("B %1").arg(elapsedText(*b - origin));
    if (a && b) {
        // Δt runs from A to B, positive when B is later.
        parts << QStringLiteral("\u0394t %1").arg(differenceText(*b - *a));
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        for (const TrendReadout& t : kTrendReadouts) {
            const auto va = history_.valueAt(t.readout, *a);
            const auto vb = history_.valueAt(t.readout, *b);
            // A readout is left out unless both cursors have a value no more than kCursorStaleMs
            // old.
            if (!va || !vb || *a - va->timeMs > kCursorStaleMs || *b - vb->timeMs > kCursorStaleMs)
                continue;
            const double scale = readoutScaled(t.readout, 1);
            // B minus A, scaled; a positive difference gets an explicit +, a negative one its
            // minus from toString: 35 then 38 at scale 1 gives Δ +3.
            const double d = (vb->value - va->value) * scale;
            QString part = QStringLiteral("\u0394%1 %2%3").arg(text(t.shortTitle), d > 0 ? QStringLiteral("+") : QString(),
                                                             locale.toString(d, 'f', scale < 1 ? 1 : 0));
            if (!t.unit.empty())
                part += u' ' + text(t.unit);
            parts << part;
        }
    }
    return parts.join(QStringLiteral("   "));
}

void TrendsWindow::askImage()
{
    const QString path = askSaveFile(this, tr("Save Trends Image"), QStringLiteral("trends.png"),
                                     tr("PNG images (*.png);;SVG drawings (*.svg);;PDF documents (*.pdf)"));
    if (path.isEmpty())
        return;
    // The size the image is made at: the plots' own, or one the document needs.
    QSettings settings;
    settings.beginGroup(kGroup);
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Image Size"));
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    width->setObjectName(QStringLiteral("imageWidth"));
    height->setObjectName(QStringLiteral("imageHeight"));
    for (QSpinBox* box : {width, height}) {
        // Each side is held to 200 to 8000 px; a remembered or default size outside that is
        // clamped by the spin box.
        box->setRange(200, 8000);
        box->setSuffix(tr(" px"));
    }
    // The first time, the image defaults to the plots' size on screen.
    width->setValue(settings.value(QStringLiteral("imageWidth"), plots_->width()).toInt());
    height->setValue(settings.value(QStringLiteral("imageHeight"), plots_->height()).toInt());
    auto* form = new QFormLayout(&dialog);
    form->addRow(tr("Width"), width);
    form->addRow(tr("Height"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel keeps the remembered size and writes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The size is remembered on OK, before the write, so it is kept even if saving fails.
    settings.setValue(QStringLiteral("imageWidth"), width->value());
    settings.setValue(QStringLiteral("imageHeight"), height->value());
    if (const QString why = saveImage(path, QSize(width->value(), height->value())); !why.isEmpty())
        QMessageBox::warning(this, tr("Save Trends Image"), tr("The image could not be saved: %1").arg(why));
}

void TrendsWindow::saveSettings() const
{
    QSettings settings;
    settings.beginGroup(kGroup);
    // Plots are stored by key, not by index, so the choice survives a change in the table's order.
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
    // With no stored list every plot shows; with one, a plot shows only if its key is in it, so a
    // stored empty list hides them all.
    std::vector<bool> shown(trendPlotDefs().size(), true);
    if (settings.contains(QStringLiteral("plots"))) {
        const QStringList keys = settings.value(QStringLiteral("plots")).toStringList();
        for (std::size_t i = 0; i < shown.size(); ++i)
            shown[i] = keys.contains(text(trendPlotDefs()[i].key));
    }
    const bool waveform = settings.value(QStringLiteral("waveform"), true).toBool();
    const int span = settings.value(QStringLiteral("span"), int(Span::TenMinutes)).toInt();
    // A stored span outside the enum's range is ignored and the view keeps its own.
    if (span >= int(Span::OneMinute) && span <= int(Span::Everything)) {
        view_.setSpan(Span(span));
        span_->setCurrentIndex(span_->findData(span));
    }
    for (std::size_t i = 0; i < plotActions_.size(); ++i)
        plotActions_[i]->setChecked(shown[i]);
    waveformAction_->setChecked(waveform);
    // Applied to the plot area directly rather than through setShownPlots, so loading does not
    // save the settings.
    plots_->setShownPlots(shown, waveform);
}
