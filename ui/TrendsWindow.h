#pragma once
// The Trends window: the whole run on one time axis, live or paused, with
// a crosshair that reads every plot, a range's statistics and images of
// what is shown. A separate, resizable top-level window; the main window
// keeps its own layout. It reads the history it is given and never changes
// the readings; redraws while following are paced so that they cost a
// fixed small share of a core, and stop while the window is hidden.

#include "analysis/ReadingHistory.h"
#include "analysis/TrendTimeView.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class StatisticsPanel;
class TrendPlotArea;

class TrendsWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TrendsWindow(const ReadingHistory& history, QWidget* parent = nullptr);
    ~TrendsWindow() override;

    TrendTimeView& view() { return view_; }
    TrendPlotArea* plotArea() const { return plots_; }
    StatisticsPanel* statistics() const { return statistics_; }
    QLabel* cursorReadout() const { return cursorText_; }

    void setSpan(TrendTimeView::Span span);
    void pause();
    void follow();
    void togglePause();
    void fitAll();
    // Statistics of a range (source times), shown in the table and on the plots.
    void selectRange(std::int64_t fromMs, std::int64_t toMs);
    // No range selected any more (Escape).
    void clearSelection();
    // A finished run (a capture under review): nothing new comes, so
    // following and the spans that follow are not offered.
    void setFinishedRun();
    bool finishedRun() const { return finished_; }
    // Zooms the time axis about the view's middle (below 1: closer), or
    // moves it by a share of its width (negative: earlier), as the keys do.
    void zoomBy(double factor);
    void panBy(double share);
    // Which plots show (by trendPlotDefs() order) and the waveform; remembered.
    void setShownPlots(const std::vector<bool>& shown, bool waveform);

    // A notice that stays above the plots, in a bar of its own: what the
    // operator must know about what is shown (a damaged capture). `details`
    // is its tooltip.
    void setNotice(const QString& text, const QString& details = {});
    QString notice() const;

    // The toolbar, where a review adds its own tools.
    QToolBar* toolBar() const { return toolBar_; }
    // A File menu item above Close (Save Report… is the Measurements panel's).
    QAction* addFileAction(const QString& text);

    // Draws now, whatever the pacing.
    void refresh();
    // The time the crosshair reads, as its text.
    QString readoutAt(std::int64_t timeMs) const;
    // What the image's title says: what and which range.
    QString imageTitle() const;
    // Writes the image of what is shown, at `size` (or the plots' size);
    // returns why it could not, or empty.
    QString saveImage(const QString& path, QSize size = {});
    // Puts the image of what is shown on the clipboard.
    void copyImage();
    // Writes the values of the time range shown as CSV; returns why not, or empty.
    QString exportVisibleData(const QString& path) const;
    // The cursors' times and differences, as the status bar shows them.
    QLabel* cursorDifference() const { return deltaText_; }
    QString cursorDifferenceText() const;

    // How many redraws have run, and the last one's cost: for tests and
    // benchmarks.
    int redraws() const { return redraws_; }
    double lastRedrawMs() const { return lastRedrawMs_; }

signals:
    // Add Marker (M, or the toolbar's button): the owner asks for the text.
    void markerRequested();
    // The crosshair's time, or nothing once it has left the plots.
    void cursorTimeChanged(std::optional<std::int64_t> timeMs);
    // A marker at a given time (the plots' context menu; finished runs only).
    void markerAtRequested(std::int64_t timeMs);
    // The selected range was cleared.
    void selectionCleared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolBar();
    void pacedRefresh();
    void showState();
    void applyView();
    void askImage();
    void askVisibleData();
    // The window's own keys; whether `key` is one of them.
    bool windowKey(int key, Qt::KeyboardModifiers modifiers, bool act);
    void saveSettings() const;
    void loadSettings();

    const ReadingHistory& history_;
    TrendTimeView view_;
    TrendPlotArea* plots_ = nullptr;
    StatisticsPanel* statistics_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QLabel* cursorText_ = nullptr;
    QLabel* stateText_ = nullptr;
    QLabel* deltaText_ = nullptr;
    QLabel* spanLabel_ = nullptr;
    QAction* spanAction_ = nullptr;
    QAction* spanLabelAction_ = nullptr;
    bool finished_ = false;
    QComboBox* span_ = nullptr;
    QAction* pause_ = nullptr;
    QAction* follow_ = nullptr;
    QMenu* plotsMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QAction* fileEnd_ = nullptr;
    std::vector<QAction*> plotActions_;
    QAction* waveformAction_ = nullptr;
    QTimer refreshTimer_;
    std::uint64_t drawnRevision_ = ~std::uint64_t(0);
    int redraws_ = 0;
    double lastRedrawMs_ = 0;
};
