#pragma once
// The Measurements panel beside the trends: choose a measurement and its
// reference, apply it to the selected range or the whole run, and see the
// results with their verdicts; the measurements made in the session stay
// listed for the report. The numbers come from analysis/Measurements; the
// panel only asks for them and shows them.

#include "analysis/MeasurementJob.h"
#include "analysis/Measurements.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class MeasurementsPanel : public QWidget {
    Q_OBJECT
public:
    // The run's data over a range (source times in ms), in seconds, as
    // read (the waveform is put on the board's clock by the measurement);
    // the whole run is asked for as kWholeRun.
    struct Data {
        analysis::RunInput input;
    };
    // The source is asked on the window's thread, where the run's history
    // is kept and grows, and answers at once with what the range will need
    // (a snapshot, not a copy of the samples); the copy it answers with is
    // made on the measurement's thread, passing checkpoints like the rest
    // of the work, so that a long range neither holds the window nor
    // outlasts a Cancel.
    using DataCopy = std::function<Data()>;
    using DataSource = std::function<DataCopy(std::int64_t fromMs, std::int64_t toMs)>;
    static constexpr std::pair<std::int64_t, std::int64_t> kWholeRun{-(std::int64_t(1) << 60), std::int64_t(1) << 60};

    explicit MeasurementsPanel(DataSource source, QWidget* parent = nullptr);

    // The range the trends have selected, or none (the whole run then).
    void setSelectedRange(std::optional<std::pair<std::int64_t, std::int64_t>> rangeMs);
    // The run's first reading (source ms), from which times are shown, as
    // the trends show them; asked for whenever a time is shown.
    void setTimeOrigin(std::function<std::int64_t()> originMs);
    // The selected range as shown.
    QString rangeText() const;
    // A record's range as shown: from the run's first reading.
    QString rangeTextOf(const analysis::MeasurementResult& result) const;
    // The whole of a record, as its tooltip and the details line show it.
    QString recordText(const analysis::MeasurementResult& result) const;

    // Applies the chosen measurement to the selected range (or the whole
    // run), at once.
    void measure();
    // The same beside the event loop, as the Measure button does it: the
    // progress shows with a Cancel button, and the results are listed when
    // it ends, unless it was cancelled. Nothing while one is made.
    void startMeasure();
    void cancelMeasure();
    bool measuring() const;

    analysis::MeasurementKind kind() const;
    void setKind(analysis::MeasurementKind kind);
    analysis::MeasurementSettings settings() const;
    void setSettings(const analysis::MeasurementSettings& settings);
    QString notes() const;
    void setNotes(const QString& notes);
    const analysis::MeasurementLog& log() const { return log_; }
    // Lists `records` as the measurements made so far (a review's saved ones).
    void setRecords(const std::vector<analysis::MeasurementResult>& records);
    // One row per record; the columns are What, Range, Result, Reference,
    // Tolerance, Verdict and Note, of which What, Verdict and Result show
    // unless the header's menu shows the others.
    QTableWidget* table() const { return table_; }
    QLabel* details() const { return details_; }
    enum Column { What, Range, Result, Reference, Tolerance, Verdict, Note, ColumnCount };
    // How long the last measurement took, for benchmarks.
    double lastMeasureMs() const { return lastMeasureMs_; }

signals:
    // Save Report…: the owner asks where and writes it.
    void reportRequested();
    // A measurement was made with settings().
    void measured();
    // The operator changed the notes.
    void notesEdited();

private:
    void showRecords(const std::vector<analysis::MeasurementResult>& records);
    void add(const std::vector<analysis::MeasurementResult>& records, double tookMs);
    void showMeasuring(bool on);
    void showOptions();
    void showDetails();

    DataSource source_;
    std::optional<std::pair<std::int64_t, std::int64_t>> selected_;
    std::function<std::int64_t()> origin_;
    analysis::MeasurementLog log_;
    double lastMeasureMs_ = 0;

    QComboBox* kind_ = nullptr;
    QDoubleSpinBox* reference_ = nullptr;
    QComboBox* referenceUnit_ = nullptr;
    QDoubleSpinBox* toleranceMmhg_ = nullptr;
    QDoubleSpinBox* tolerancePercent_ = nullptr;
    QDoubleSpinBox* referenceBpm_ = nullptr;
    QDoubleSpinBox* toleranceBpm_ = nullptr;
    QDoubleSpinBox* settlingBand_ = nullptr;
    QComboBox* readout_ = nullptr;
    QWidget* gasOptions_ = nullptr;
    QWidget* breathOptions_ = nullptr;
    QWidget* readoutOptions_ = nullptr;
    QLabel* rangeText_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* details_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* measureButton_ = nullptr;
    QWidget* measuring_ = nullptr;
    QProgressBar* progress_ = nullptr;
    analysis::MeasurementJob* job_ = nullptr;
};
