#pragma once
// The statistics of each readout over the chosen range, as a table that
// can be copied (tab-separated, for a spreadsheet) and saved as CSV.

#include "analysis/RangeStatistics.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget* parent = nullptr);

    // Shows `stats`; times are given as seconds after `originMs`.
    void setStatistics(const RangeStatistics& stats, std::int64_t originMs);
    void clear();
    bool hasStatistics() const { return has_; }
    QTableWidget* table() const { return table_; }

    QString tsv() const;
    QString csv() const;
    // Puts the table on the clipboard as tab-separated text.
    void copy() const;
    // Writes the table as CSV; returns why it could not, or an empty text.
    QString saveCsv(const QString& path) const;

private:
    void askCsv();

    QLabel* title_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* save_ = nullptr;
    RangeStatistics stats_;
    std::int64_t origin_ = 0;
    bool has_ = false;
};
