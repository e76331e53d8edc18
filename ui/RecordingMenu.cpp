/*
 * Adds the recording, replay, replay speed, chart image and report actions to the given File menu.
 * The menu owns this object as its QObject parent, and every file dialog and question opens over
 * `dialogParent`. Each action either asks for a path and emits it, or just emits. The owner
 * reports back through setState, showPaused, showSpeed and setRecordingFolder, which decide which
 * actions are enabled, checked or captioned. Starting a recording turns the one picked name into a
 * base for a capture file and a CSV file.
 */
#include "ui/RecordingMenu.h"

#include "ui/FileDialogs.h"
#include "ui/ReportPathDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

namespace {

const QString kCaptureSuffix = QStringLiteral(".tcap");
const QString kCsvSuffix = QStringLiteral(".csv");

QString stamp()
{
    // Local time to the second, so default file names from different sessions do not collide.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

RecordingMenu::RecordingMenu(QMenu& file, QWidget& dialogParent)
    : QObject(&file)
    , parent_(dialogParent)
{
    start_ = file.addAction(tr("Start Recording\u2026"));
    start_->setObjectName(QStringLiteral("menRecordStart"));
    stop_ = file.addAction(tr("Stop Recording"));
    stop_->setObjectName(QStringLiteral("menRecordStop"));
    openFolder_ = file.addAction(tr("Open Recording Folder"));
    openFolder_->setObjectName(QStringLiteral("menRecordFolder"));
    // Stays disabled until setRecordingFolder receives a non-empty folder.
    openFolder_->setEnabled(false);
    file.addSeparator();
    review_ = file.addAction(tr("Open Recording\u2026"));
    review_->setObjectName(QStringLiteral("menReviewOpen"));
    review_->setToolTip(tr("Show a capture whole in a Trends window of its own"));
    open_ = file.addAction(tr("Replay Recording\u2026"));
    open_->setObjectName(QStringLiteral("menReplayOpen"));
    pauseReplay_ = file.addAction(tr("Pause Replay"));
    pauseReplay_->setObjectName(QStringLiteral("menReplayPause"));
    // Space belongs to the window's buttons and Ctrl+P to printing.
    pauseReplay_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), QKeySequence(Qt::Key_Pause)});
    stopReplay_ = file.addAction(tr("Stop Replay"));
    stopReplay_->setObjectName(QStringLiteral("menReplayStop"));
    QMenu* speedMenu = file.addMenu(tr("Replay Speed"));
    speedMenu->setObjectName(QStringLiteral("menReplaySpeed"));
    speeds_ = new QActionGroup(this);
    // Each action's data holds its speed; 0 stands for "As Fast as Possible".
    const std::pair<int, QString> speeds[]
        = {{1, tr("1\u00D7")}, {5, tr("5\u00D7")}, {20, tr("20\u00D7")}, {0, tr("As Fast as Possible")}};
    for (const auto& [speed, text] : speeds) {
        QAction* item = speedMenu->addAction(text);
        item->setObjectName(QStringLiteral("menReplaySpeed%1").arg(speed));
        item->setCheckable(true);
        item->setData(speed);
        speeds_->addAction(item);
        // The init-capture copies the structured binding into the lambda; the choice goes out as a
        // signal.
        connect(item, &QAction::triggered, this, [this, speed = speed] { emit replaySpeedChosen(speed); });
    }
    file.addSeparator();
    QAction* chart = file.addAction(tr("Save Chart Image\u2026"));
    chart->setObjectName(QStringLiteral("menSaveChart"));
    QAction* report = file.addAction(tr("Save Report\u2026"));
    report->setObjectName(QStringLiteral("menSaveReport"));
    report->setToolTip(tr("The test report of this session as PDF: the Trends window's measurements and notes"));
    file.addSeparator();

    connect(start_, &QAction::triggered, this, &RecordingMenu::askRecording);
    connect(stop_, &QAction::triggered, this, &RecordingMenu::stopRecordingRequested);
    connect(openFolder_, &QAction::triggered, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(recordingFolder_)); });
    connect(open_, &QAction::triggered, this, &RecordingMenu::askReplay);
    connect(review_, &QAction::triggered, this, [this] {
        if (const QString chosen = askCapture(tr("Open Recording")); !chosen.isEmpty())
            emit captureTrendsRequested(chosen);
    });
    connect(stopReplay_, &QAction::triggered, this, &RecordingMenu::stopReplayRequested);
    connect(pauseReplay_, &QAction::triggered, this, &RecordingMenu::pauseReplayRequested);
    connect(chart, &QAction::triggered, this, &RecordingMenu::askChartImage);
    connect(report, &QAction::triggered, this, [this] {
        if (const QString chosen = askReportPath(&parent_); !chosen.isEmpty())
            emit saveReportRequested(chosen);
    });
    // Starts idle: Start and Replay are enabled, Stop and the replay controls are not, and 1× is
    // checked.
    setState(false, false);
    showSpeed(1);
}

QString RecordingMenu::recordingDialogTitle()
{
    return tr("Start Recording: two files, NAME.tcap (every byte) and NAME.csv (the values)");
}

void RecordingMenu::setRecordingFolder(const QString& folder)
{
    recordingFolder_ = folder;
    openFolder_->setEnabled(!folder.isEmpty());
    openFolder_->setToolTip(QDir::toNativeSeparators(folder));
}

void RecordingMenu::setState(bool recording, bool replaying)
{
    // While recording, only Stop works among these actions. While replaying, Start is off, another
    // capture may still be opened, and Pause and Stop Replay are on.
    start_->setEnabled(!recording && !replaying);
    stop_->setEnabled(recording);
    open_->setEnabled(!recording);
    stopReplay_->setEnabled(replaying);
    pauseReplay_->setEnabled(replaying);
}

void RecordingMenu::showPaused(bool paused)
{
    pauseReplay_->setText(paused ? tr("Resume Replay") : tr("Pause Replay"));
}

void RecordingMenu::showSpeed(int speed)
{
    // Checks the action whose data equals speed; a speed not in the menu leaves none checked.
    for (QAction* item : speeds_->actions())
        item->setChecked(item->data().toInt() == speed);
}

void RecordingMenu::askRecording()
{
    const QString picked
        = askSaveFile(&parent_, recordingDialogTitle(), QStringLiteral("talvo-") + stamp() + kCaptureSuffix,
                      tr("Talvo captures (*.tcap)"));
    if (picked.isEmpty())
        return;
    // Strips one known suffix, ignoring case: "run.CSV" and "run.tcap" both give "run", while
    // "run.txt" stays as it is and later becomes "run.txt.tcap".
    QString base = picked;
    for (const QString& suffix : {kCaptureSuffix, kCsvSuffix}) {
        if (base.endsWith(suffix, Qt::CaseInsensitive)) {
            base.chop(suffix.size());
            break;
        }
    }
    // The dialog asked about the file picked; any other that exists is asked about here.
    const QString capture = base + kCaptureSuffix;
    const QString csv = base + kCsvSuffix;
    QStringList unasked;
    // Collects existing files the dialog did not confirm: picking "a.tcap" while "a.csv" exists
    // asks about "a.csv" only.
    for (const QString& path : {capture, csv}) {
        if (QFileInfo::exists(path) && path != picked)
            unasked << QFileInfo(path).fileName();
    }
    // Any answer other than Yes cancels the whole recording.
    if (!unasked.isEmpty()
        && QMessageBox::question(
               &parent_, tr("Start Recording"),
               unasked.size() == 1
                   ? tr("%1 exists already.\nDo you want to replace it?").arg(unasked.first())
                   : tr("%1 exist already.\nDo you want to replace them?").arg(unasked.join(tr(" and "))))
            != QMessageBox::Yes)
        return;
    // The flag is true when either file already exists, so the receiver knows it is replacing
    // files.
    emit recordRequested(base, QFileInfo::exists(capture) || QFileInfo::exists(csv));
}

void RecordingMenu::askReplay()
{
    if (const QString chosen = askCapture(tr("Replay Recording")); !chosen.isEmpty())
        emit openRecordingRequested(chosen);
}

// Shared by Replay and Open Recording; an empty result means the operator cancelled.
QString RecordingMenu::askCapture(const QString& title)
{
    return askOpenFile(&parent_, title, tr("Talvo captures (*.tcap);;All files (*)"));
}

void RecordingMenu::askChartImage()
{
    // Suggests "talvo-chart-" plus the time stamp as the default name; an empty result means
    // cancelled.
    const QString chosen
        = askSaveFile(&parent_, tr("Save Chart Image"),
                      QStringLiteral("talvo-chart-") + stamp() + QStringLiteral(".png"), tr("PNG images (*.png)"));
    if (chosen.isEmpty())
        return;
    emit saveChartRequested(chosen);
}
