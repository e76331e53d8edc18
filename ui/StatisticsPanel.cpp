/*
 * Shows a RangeStatistics as a ten-column table, under a title naming the range, and offers it as
 * clipboard text or as a CSV file. setStatistics keeps a copy of the statistics and their origin
 * and sets has_; tsv, csv, copy and the Save button all work from that copy. clear drops the rows,
 * resets the flag and disables both buttons, and the constructor ends with it. The Save button
 * runs askCsv, which asks for a path and reports saveCsv's error text in a warning.
 */
#include "ui/StatisticsPanel.h"

#include "analysis/ElapsedText.h"
#include "analysis/TrendReadouts.h"
#include "ui/FileDialogs.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A figure as the table shows it, in the user's locale: up to three
// decimals, no trailing zeros; nothing where it does not exist.
QString shown(double v)
{
    // NaN marks a figure the readout does not have, and leaves its cell empty.
    if (std::isnan(v))
        return {};
    QLocale locale;
    // Without group separators, 1234.5 is shown as 1234.5, not with a thousands mark.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(v, 'f', 3);
    const QString point = locale.decimalPoint();
    // Zeros are trimmed only when the text holds the locale's decimal point, so 120 stays 120,
    // while 2.500 becomes 2.5 and 3.000 becomes 3.
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

StatisticsPanel::StatisticsPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statistics"));
    title_ = new QLabel(tr("Shift+drag across the plots to see the statistics of a range."), this);
    title_->setObjectName(QStringLiteral("statisticsRange"));
    // Ten columns: the readout's name and nine figures, in the order in which setStatistics builds
    // its cells.
    table_ = new QTableWidget(0, 10, this);
    table_->setObjectName(QStringLiteral("statisticsTable"));
    table_->setHorizontalHeaderLabels({tr("Readout"), tr("Count"), tr("Mean"), tr("SD"), tr("Min"), tr("Max"),
                                       tr("First"), tr("Last"), tr("Change"), tr("Duration [s]")});
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Every column stretches, except the name column, which is sized to its contents.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->setToolTip(tr("SD is the sample standard deviation (n \u2212 1)."));
    copy_ = new QPushButton(tr("&Copy"), this);
    copy_->setObjectName(QStringLiteral("statisticsCopy"));
    copy_->setToolTip(tr("Copy the table as tab-separated text, for a spreadsheet"));
    save_ = new QPushButton(tr("Save &CSV\u2026"), this);
    save_->setObjectName(QStringLiteral("statisticsSave"));
    connect(copy_, &QPushButton::clicked, this, &StatisticsPanel::copy);
    connect(save_, &QPushButton::clicked, this, &StatisticsPanel::askCsv);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(title_, 1);
    buttons->addWidget(copy_);
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(buttons);
    layout->addWidget(table_);
    // The panel starts empty, with both buttons disabled until setStatistics is called.
    clear();
}

void StatisticsPanel::clear()
{
    has_ = false;
    table_->setRowCount(0);
    copy_->setEnabled(false);
    save_->setEnabled(false);
}

void StatisticsPanel::setStatistics(const RangeStatistics& stats, std::int64_t originMs)
{
    stats_ = stats;
    origin_ = originMs;
    has_ = true;
    // Both ends of the range are shown relative to originMs, and the length in brackets is toMs
    // minus fromMs.
    title_->setText(tr("From %1 to %2 (%3)")
                        .arg(elapsedText(stats.fromMs - originMs), elapsedText(stats.toMs - originMs),
                             durationText(stats.toMs - stats.fromMs)));
    table_->setRowCount(int(stats.rows.size()));
    for (int row = 0; row < int(stats.rows.size()); ++row) {
        const ReadoutStatistics& s = stats.rows[std::size_t(row)];
        // The pointer is used without a null test, so every row's readout needs a trend entry. Its
        // title and unit are UTF-8, with the unit added in brackets only when it is not empty.
        const TrendReadout* t = trendReadout(s.readout);
        QString name = QString::fromUtf8(t->title.data(), qsizetype(t->title.size()));
        if (!t->unit.empty())
            name += QStringLiteral(" [%1]").arg(QString::fromUtf8(t->unit.data(), qsizetype(t->unit.size())));
        const QString cells[]
            = {name,         QString::number(s.count), shown(s.mean), shown(s.sd),     shown(s.min),
               shown(s.max), shown(s.first),           shown(s.last), shown(s.change), shown(s.durationS)};
        // Column 0, the name, stays left-aligned; the figures are right-aligned so that their
        // digits line up.
        for (int c = 0; c < 10; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // setItem gives each item to the table, which deletes the items of the old rows when
            // setRowCount changes them.
            table_->setItem(row, c, item);
        }
    }
    copy_->setEnabled(true);
    save_->setEnabled(true);
}

QString StatisticsPanel::tsv() const
{
    // Until setStatistics has run, or after clear, the text is empty.
    return has_ ? statisticsTsv(stats_, origin_) : QString();
}

QString StatisticsPanel::csv() const
{
    return has_ ? statisticsCsv(stats_, origin_) : QString();
}

void StatisticsPanel::copy() const
{
    if (has_)
        QGuiApplication::clipboard()->setText(tsv());
}

QString StatisticsPanel::saveCsv(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any file already there as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return file.errorString();
    file.write(csv().toUtf8());
    // An error during writing shows up here, when commit refuses to replace the file.
    if (!file.commit())
        return file.errorString();
    return {};
}

void StatisticsPanel::askCsv()
{
    const QString path
        = askSaveFile(this, tr("Save Statistics"), QStringLiteral("statistics.csv"), tr("CSV files (*.csv)"));
    // An empty path ends the save quietly, with no message.
    if (path.isEmpty())
        return;
    if (const QString why = saveCsv(path); !why.isEmpty())
        QMessageBox::warning(this, tr("Save Statistics"), tr("The statistics could not be saved: %1").arg(why));
}
