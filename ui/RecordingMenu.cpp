#include "ui/RecordingMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

const QString kCaptureSuffix = QStringLiteral(".tcap");
const QString kCsvSuffix = QStringLiteral(".csv");

QString documentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

QString stamp()
{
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
    file.addSeparator();
    open_ = file.addAction(tr("Open Recording\u2026"));
    open_->setObjectName(QStringLiteral("menReplayOpen"));
    stopReplay_ = file.addAction(tr("Stop Replay"));
    stopReplay_->setObjectName(QStringLiteral("menReplayStop"));
    QMenu* speedMenu = file.addMenu(tr("Replay Speed"));
    speedMenu->setObjectName(QStringLiteral("menReplaySpeed"));
    speeds_ = new QActionGroup(this);
    const std::pair<int, QString> speeds[]
        = {{1, tr("1\u00D7")}, {5, tr("5\u00D7")}, {20, tr("20\u00D7")}, {0, tr("As Fast as Possible")}};
    for (const auto& [speed, text] : speeds) {
        QAction* item = speedMenu->addAction(text);
        item->setObjectName(QStringLiteral("menReplaySpeed%1").arg(speed));
        item->setCheckable(true);
        item->setData(speed);
        speeds_->addAction(item);
        connect(item, &QAction::triggered, this, [this, speed = speed] { emit replaySpeedChosen(speed); });
    }
    file.addSeparator();
    QAction* chart = file.addAction(tr("Save Chart Image\u2026"));
    chart->setObjectName(QStringLiteral("menSaveChart"));
    file.addSeparator();

    connect(start_, &QAction::triggered, this, &RecordingMenu::askRecording);
    connect(stop_, &QAction::triggered, this, &RecordingMenu::stopRecordingRequested);
    connect(open_, &QAction::triggered, this, &RecordingMenu::askReplay);
    connect(stopReplay_, &QAction::triggered, this, &RecordingMenu::stopReplayRequested);
    connect(chart, &QAction::triggered, this, &RecordingMenu::askChartImage);
    setState(false, false);
    showSpeed(1);
}

QString RecordingMenu::defaultRecordingBase()
{
    return QDir(documentsFolder()).filePath(QStringLiteral("talvo-") + stamp());
}

void RecordingMenu::setState(bool recording, bool replaying)
{
    start_->setEnabled(!recording && !replaying);
    stop_->setEnabled(recording);
    open_->setEnabled(!recording);
    stopReplay_->setEnabled(replaying);
}

void RecordingMenu::showSpeed(int speed)
{
    for (QAction* item : speeds_->actions())
        item->setChecked(item->data().toInt() == speed);
}

void RecordingMenu::askRecording()
{
    const QString picked = QFileDialog::getSaveFileName(
        &parent_, tr("Start Recording"), defaultRecordingBase() + kCaptureSuffix, tr("Talvo captures (*.tcap)"));
    if (picked.isEmpty())
        return;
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
    for (const QString& path : {capture, csv}) {
        if (QFileInfo::exists(path) && path != picked)
            unasked << QFileInfo(path).fileName();
    }
    if (!unasked.isEmpty()
        && QMessageBox::question(&parent_, tr("Start Recording"),
                                 tr("%1 exists already.\nDo you want to replace it?").arg(unasked.join(tr(" and "))))
            != QMessageBox::Yes)
        return;
    emit recordRequested(base, QFileInfo::exists(capture) || QFileInfo::exists(csv));
}

void RecordingMenu::askReplay()
{
    const QString chosen = QFileDialog::getOpenFileName(&parent_, tr("Open Recording"), documentsFolder(),
                                                        tr("Talvo captures (*.tcap);;All files (*)"));
    if (!chosen.isEmpty())
        emit openRecordingRequested(chosen);
}

void RecordingMenu::askChartImage()
{
    const QString chosen = QFileDialog::getSaveFileName(
        &parent_, tr("Save Chart Image"),
        QDir(documentsFolder()).filePath(QStringLiteral("talvo-chart-") + stamp() + QStringLiteral(".png")),
        tr("PNG images (*.png)"));
    if (!chosen.isEmpty())
        emit saveChartRequested(chosen);
}
