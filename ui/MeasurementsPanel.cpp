/*
 * Builds the Measurements panel and makes its measurements. The constructor lays out the kind
 * chooser, three option forms of which showOptions shows at most one for the chosen kind, the
 * Measure and Cancel controls, the results table, a details line and the notes. A measurement
 * takes the selected range or kWholeRun, asks the data source for a DataCopy on this thread, and
 * runs measureOn either at once (measure) or on the MeasurementJob (startMeasure). Either way add
 * appends the results to log_, lists them as table rows and emits measured; setRecords instead
 * replaces both log_ and the rows.
 */
#include "ui/MeasurementsPanel.h"

#include "analysis/ElapsedText.h"
#include "analysis/MeasurementText.h"
#include "analysis/ResultsJson.h"
#include "analysis/WorkCheckpoint.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using analysis::MeasurementKind;

namespace {

// A spin box with the given range, decimals and suffix; the constructor later gives every one its
// value through setSettings.
QDoubleSpinBox* spin(double min, double max, int decimals, const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(min, max);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    return box;
}

// A form with no margins, so it lines up with the panel's other widgets, and one row per pair in
// the given order; an empty label gives a row whose label shows nothing, as for the tolerance
// note.
QWidget* formOf(std::initializer_list<std::pair<QString, QWidget*>> rows)
{
    auto* widget = new QWidget;
    auto* form = new QFormLayout(widget);
    form->setContentsMargins(0, 0, 0, 0);
    for (const auto& [label, field] : rows)
        form->addRow(label, field);
    return widget;
}

} // namespace

MeasurementsPanel::MeasurementsPanel(DataSource source, QWidget* parent)
    : QWidget(parent)
    , source_(std::move(source))
{
    setObjectName(QStringLiteral("measurementsPanel"));
    // Its own background, painted afresh whatever size the dock gives it:
    // nothing of the plots that were there before shows through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    kind_ = new QComboBox;
    kind_->setObjectName(QStringLiteral("measurementKind"));
    // Each item carries its kind as an int, and kind() and setKind go by that data rather than by
    // the item's position.
    for (const MeasurementKind k : analysis::kMeasurementKinds)
        kind_->addItem(analysis::measurementName(k), static_cast<int>(k));

    reference_ = spin(0, 760, 2, QString());
    referenceUnit_ = new QComboBox;
    // Index 0 is percent and 1 is mmHg; settings() and setSettings map these indices, so the order
    // of the two items matters.
    referenceUnit_->addItems({QStringLiteral("% CO2"), QStringLiteral("mmHg")});
    auto* referenceRow = new QWidget;
    auto* referenceLayout = new QHBoxLayout(referenceRow);
    referenceLayout->setContentsMargins(0, 0, 0, 0);
    referenceLayout->addWidget(reference_);
    referenceLayout->addWidget(referenceUnit_);
    toleranceMmhg_ = spin(0, 50, 2, QStringLiteral(" mmHg"));
    tolerancePercent_ = spin(0, 100, 2, QStringLiteral(" %"));
    auto* toleranceNote = new QLabel(tr("Tolerance ±(A + B % of the reference); 2 mmHg and 5 % are starting "
                                        "values to replace by the board's data sheet."));
    toleranceNote->setWordWrap(true);
    gasOptions_ = formOf({{tr("Reference"), referenceRow},
                          {tr("Tolerance A"), toleranceMmhg_},
                          {tr("Tolerance B"), tolerancePercent_},
                          {QString(), toleranceNote}});

    referenceBpm_ = spin(0, 150, 1, QStringLiteral(" bpm"));
    toleranceBpm_ = spin(0, 20, 1, QStringLiteral(" bpm"));
    breathOptions_ = formOf({{tr("Reference rate"), referenceBpm_}, {tr("Tolerance ±"), toleranceBpm_}});

    readout_ = new QComboBox;
    for (const Readout r : analysis::kNumericReadouts)
        readout_->addItem(analysis::readoutKey(r), static_cast<int>(r));
    settlingBand_ = spin(0, 1000, 2, QString());
    readoutOptions_ = formOf({{tr("Readout"), readout_}, {tr("Settling band ±"), settlingBand_}});

    rangeText_ = new QLabel;
    rangeText_->setWordWrap(true);
    measureButton_ = new QPushButton(tr("&Measure"));
    measureButton_->setObjectName(QStringLiteral("measureButton"));
    connect(measureButton_, &QPushButton::clicked, this, &MeasurementsPanel::startMeasure);
    // While a measurement is made: how far it is, and a way to stop it.
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("measureProgress"));
    progress_->setRange(0, 100);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("measureCancel"));
    connect(cancel, &QPushButton::clicked, this, &MeasurementsPanel::cancelMeasure);
    measuring_ = new QWidget;
    auto* measuringLayout = new QHBoxLayout(measuring_);
    measuringLayout->setContentsMargins(0, 0, 0, 0);
    measuringLayout->addWidget(progress_, 1);
    measuringLayout->addWidget(cancel);
    // Hidden until showMeasuring(true) shows it in the Measure button's place of use.
    measuring_->hide();
    job_ = new analysis::MeasurementJob(this);
    // progress_ runs from 0 to 100; QProgressBar ignores a value outside its range.
    connect(job_, &analysis::MeasurementJob::progressed, progress_, &QProgressBar::setValue);
    connect(job_, &analysis::MeasurementJob::failed, this,
            [this](const QString& why) { details_->setText(tr("Not measured: %1").arg(why.toHtmlEscaped())); });
    // The progress row hides and Measure is enabled again here; cancelMeasure hides the row
    // earlier but leaves Measure disabled until this.
    connect(job_, &analysis::MeasurementJob::ended, this, [this] { showMeasuring(false); });

    // ColumnCount closes the Column enum, so it is the number of columns.
    table_ = new QTableWidget(0, ColumnCount);
    table_->setHorizontalHeaderLabels(
        {tr("What"), tr("Range"), tr("Result"), tr("Reference"), tr("Tolerance"), tr("Verdict"), tr("Note")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(true);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->verticalHeader()->hide();
    // What, the verdict and the result, in the panel's width: the result
    // wraps rather than running off to the right. The other columns are in
    // each row's tooltip and the details below, and the header's menu
    // shows them.
    QHeaderView* header = table_->horizontalHeader();
    // moveSection takes visual positions, which still equal the logical columns here: Verdict
    // moves from 5 to 1, giving What, Verdict, Range, Result, Reference, Tolerance, Note, of which
    // What, Verdict and Result show. Cells keep their logical column numbers.
    header->moveSection(Verdict, Range);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(What, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Verdict, QHeaderView::ResizeToContents);
    // Result takes whatever width the others leave; the last section, Note, must not stretch as
    // well.
    header->setSectionResizeMode(Result, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    for (const int hidden : {Range, Reference, Tolerance, Note})
        table_->setColumnHidden(hidden, true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // What and Result always show, so only the other columns are offered, each checked while
        // it is shown.
        for (int c = 0; c < ColumnCount; ++c) {
            if (c == What || c == Result)
                continue;
            QAction* a = menu.addAction(table_->horizontalHeaderItem(c)->text());
            a->setCheckable(true);
            a->setChecked(!table_->isColumnHidden(c));
            connect(a, &QAction::toggled, this, [this, c](bool on) {
                // A shown column fits its contents and a hidden one goes back to interactive; the
                // rows are measured again because Result's stretched width changes with the
                // others.
                table_->setColumnHidden(c, !on);
                table_->horizontalHeader()->setSectionResizeMode(
                    c, on ? QHeaderView::ResizeToContents : QHeaderView::Interactive);
                table_->resizeRowsToContents();
            });
        }
        // exec runs until the menu closes; the menu and its actions go at the end of this lambda,
        // so a toggle can only come while it is open.
        menu.exec(table_->horizontalHeader()->mapToGlobal(at));
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, &MeasurementsPanel::showDetails);
    // Wrapped results take the rows' height they need at every width. The
    // scroll bar stays, so that rows of new heights cannot make it come and
    // go and the width change again.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Only Result's width changes how its text wraps; a row height change does not resize a
    // column, so this cannot feed itself.
    connect(header, &QHeaderView::sectionResized, table_, [this](int column, int oldSize, int newSize) {
        if (column == Result && oldSize != newSize)
            table_->resizeRowsToContents();
    });
    details_ = new QLabel;
    details_->setObjectName(QStringLiteral("measurementDetails"));
    details_->setWordWrap(true);
    // Selectable so a result can be copied, as with the mouse.
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    notes_ = new QPlainTextEdit;
    notes_->setPlaceholderText(tr("Operator's notes for the report"));
    notes_->setMaximumHeight(90);
    // Each edit of the text emits notesEdited; setNotes blocks it.
    connect(notes_, &QPlainTextEdit::textChanged, this, &MeasurementsPanel::notesEdited);
    auto* reportButton = new QPushButton(tr("Save &Report…"));
    connect(reportButton, &QPushButton::clicked, this, &MeasurementsPanel::reportRequested);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kind_);
    layout->addWidget(gasOptions_);
    layout->addWidget(breathOptions_);
    layout->addWidget(readoutOptions_);
    layout->addWidget(rangeText_);
    layout->addWidget(measureButton_);
    layout->addWidget(measuring_);
    layout->addWidget(table_, 1);
    layout->addWidget(details_);
    layout->addWidget(new QLabel(tr("Notes")));
    layout->addWidget(notes_);
    layout->addWidget(reportButton);

    // Starts every option control from a default MeasurementSettings.
    setSettings({});
    // Connected only once all kinds are listed; showOptions is then called by hand for the first
    // kind.
    connect(kind_, &QComboBox::currentIndexChanged, this, &MeasurementsPanel::showOptions);
    showOptions();
    // With no range yet, the label reads as the whole run.
    setSelectedRange(std::nullopt);
}

void MeasurementsPanel::setSelectedRange(std::optional<std::pair<std::int64_t, std::int64_t>> rangeMs)
{
    selected_ = rangeMs;
    rangeText_->setText(rangeText());
}

// Only the range label is redrawn; rows already listed keep the range text they were given.
void MeasurementsPanel::setTimeOrigin(std::function<std::int64_t()> originMs)
{
    origin_ = std::move(originMs);
    rangeText_->setText(rangeText());
}

QString MeasurementsPanel::rangeText() const
{
    if (!selected_)
        return tr("No range selected: the whole run");
    // With no origin, times are shown from 0 of the source clock. Example: range 125000 to 185000
    // ms with origin 5000 gives elapsedText(120000) to elapsedText(180000) and
    // durationText(60000).
    const std::int64_t origin = origin_ ? origin_() : 0;
    return tr("Selected range: %1 to %2 (%3)")
        .arg(elapsedText(selected_->first - origin), elapsedText(selected_->second - origin),
             durationText(selected_->second - selected_->first));
}

QString MeasurementsPanel::rangeTextOf(const analysis::MeasurementResult& result) const
{
    const analysis::TimeRange r = result.range;
    // Neither end finite reads as the whole run; a single missing end shows as start or end.
    if (!std::isfinite(r.from) && !std::isfinite(r.to))
        return tr("whole run");
    const std::int64_t origin = origin_ ? origin_() : 0;
    // Seconds become rounded ms less the origin: 12.3456 s is llround(12345.6) = 12346 ms, and
    // with origin 2000 elapsedText(10346).
    const auto at = [&](double s) { return elapsedText(std::llround(s * 1000) - origin); };
    return tr("%1 to %2")
        .arg(std::isfinite(r.from) ? at(r.from) : tr("start"), std::isfinite(r.to) ? at(r.to) : tr("end"));
}

// HTML for the details line and the rows' tooltips: every field is escaped and the lines are
// joined by <br>.
QString MeasurementsPanel::recordText(const analysis::MeasurementResult& result) const
{
    const analysis::MeasurementText m = analysis::measurementText(result);
    QStringList lines{
        QStringLiteral("<b>%1</b> \u2014 %2").arg(m.what.toHtmlEscaped(), rangeTextOf(result).toHtmlEscaped()),
        m.result.toHtmlEscaped()};
    // A reference or tolerance of "-" is left out here, while its table cell keeps the dash.
    if (m.reference != QLatin1String("-"))
        lines << tr("Reference: %1").arg(m.reference.toHtmlEscaped());
    if (m.tolerance != QLatin1String("-"))
        lines << tr("Tolerance: %1").arg(m.tolerance.toHtmlEscaped());
    lines << tr("Verdict: %1").arg(m.verdict.toHtmlEscaped());
    if (!m.note.isEmpty())
        lines << m.note.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

void MeasurementsPanel::showDetails()
{
    const auto& records = log_.records();
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    // With no selection the last row, the newest, is shown; rows and log_ records share their
    // indices because add and setRecords fill both in the same order. An empty table gives row -1
    // and a blank line.
    const int row = selected.isEmpty() ? table_->rowCount() - 1 : selected.front()->row();
    details_->setText(row >= 0 && row < int(records.size()) ? recordText(records[std::size_t(row)]) : QString());
}

namespace {

// The measurement's work: the range's data copied, the waveform put on the
// board's clock, then the measurement, a stage each.
std::vector<analysis::MeasurementResult> measureOn(const MeasurementsPanel::DataCopy& copy, MeasurementKind kind,
                                                   const analysis::MeasurementSettings& settings,
                                                   analysis::TimeRange range)
{
    // Stages 0, 1 and 2 of 3 mark the three steps below.
    analysis::WorkScope::stage(0, 3);
    // The copy is made where this runs: on the job's thread for startMeasure, on the caller's for
    // measure.
    MeasurementsPanel::Data data = copy();
    analysis::WorkScope::stage(1, 3);
    const analysis::Series waveform = analysis::waveformOnBoardClock(data.input, {}, nullptr);
    // The arrival times and readings the measurement does not need go now.
    data.input.waveformArrivalS = {};
    data.input.waveformMmhg = {};
    analysis::WorkScope::stage(2, 3);
    // The readouts and markers go on as read; the range is in seconds, or TimeRange{} for the
    // whole run.
    return analysis::measure(kind, settings, {waveform, data.input.readouts, data.input.markersS}, range);
}

} // namespace

// Blocks until done, without progress or Cancel; does nothing while a job runs.
void MeasurementsPanel::measure()
{
    if (measuring())
        return;
    QElapsedTimer timer;
    timer.start();
    // The source is asked in ms, the measurement in seconds: 125000 to 185000 ms becomes
    // TimeRange{125, 185}. The whole run asks the source for kWholeRun but measures over
    // TimeRange{}.
    const auto [fromMs, toMs] = selected_.value_or(kWholeRun);
    const analysis::TimeRange range
        = selected_ ? analysis::TimeRange{double(fromMs) / 1000, double(toMs) / 1000} : analysis::TimeRange{};
    // Timing covers the data copy and the measurement: 2,500,000 ns elapsed gives 2.5 ms.
    add(measureOn(source_(fromMs, toMs), kind(), settings(), range), double(timer.nsecsElapsed()) / 1e6);
}

void MeasurementsPanel::startMeasure()
{
    if (measuring())
        return;
    // Shared so the finished handler, which outlives this call, can read it.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    const auto [fromMs, toMs] = selected_.value_or(kWholeRun);
    const analysis::TimeRange range
        = selected_ ? analysis::TimeRange{double(fromMs) / 1000, double(toMs) / 1000} : analysis::TimeRange{};
    // What the range needs is taken here, where the run's history is kept
    // and grows; the work copies it on its own thread.
    DataCopy copy = source_(fromMs, toMs);
    // Kind and settings are read now, so editing the controls during the work does not change it.
    const MeasurementKind k = kind();
    const analysis::MeasurementSettings s = settings();
    // This measurement's results, not an earlier one's.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(job_, &analysis::MeasurementJob::finished, this,
                          [this, timer, connection](const std::vector<analysis::MeasurementResult>& records) {
                              disconnect(*connection);
                              add(records, double(timer->nsecsElapsed()) / 1e6);
                          });
    // ended also drops it, so a job that failed or was cancelled leaves no handler to catch a
    // later job's finished; SingleShotConnection drops this ended handler after one call.
    connect(
        job_, &analysis::MeasurementJob::ended, this, [connection] { QObject::disconnect(*connection); },
        Qt::SingleShotConnection);
    // Before start, so the progress bar is back at 0 when the first progress arrives.
    showMeasuring(true);
    // Everything the work needs is captured by value, so the lambda reads nothing of the panel.
    job_->start([copy = std::move(copy), k, s, range] { return measureOn(copy, k, s, range); });
}

void MeasurementsPanel::cancelMeasure()
{
    job_->cancel();
    // Nothing of it is shown any more; the Measure button comes back when
    // the work has stopped.
    measuring_->hide();
}

bool MeasurementsPanel::measuring() const
{
    return job_->running();
}

void MeasurementsPanel::showMeasuring(bool on)
{
    // Reset on both showing and hiding, so a new measurement never starts from the last one's
    // value.
    progress_->setValue(0);
    measuring_->setVisible(on);
    measureButton_->setEnabled(!on);
}

void MeasurementsPanel::add(const std::vector<analysis::MeasurementResult>& records, double tookMs)
{
    // log_ first: showRecords ends in showDetails, which reads the newest record from log_ by row
    // index.
    log_.add(records);
    showRecords(records);
    // Set before measured is emitted, so its receivers read this measurement's time.
    lastMeasureMs_ = tookMs;
    emit measured();
}

void MeasurementsPanel::setRecords(const std::vector<analysis::MeasurementResult>& records)
{
    // Replaces rather than appends, and emits no measured; lastMeasureMs_ keeps its value.
    log_.clear();
    log_.add(records);
    table_->setRowCount(0);
    showRecords(records);
}

void MeasurementsPanel::showRecords(const std::vector<analysis::MeasurementResult>& records)
{
    for (const analysis::MeasurementResult& result : records) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const analysis::MeasurementText m = analysis::measurementText(result);
        const QStringList cells{m.what, rangeTextOf(result), m.result, m.reference, m.tolerance, m.verdict, m.note};
        const QString whole = recordText(result);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every cell's tooltip is the whole record, so the hidden columns can be read from any
            // cell.
            item->setToolTip(whole);
            table_->setItem(row, c, item);
        }
    }
    table_->resizeRowsToContents();
    // The new rows are shown, and with nothing selected showDetails shows the last of them.
    table_->scrollToBottom();
    showDetails();
}

void MeasurementsPanel::showOptions()
{
    const MeasurementKind k = kind();
    gasOptions_->setVisible(k == MeasurementKind::Accuracy);
    breathOptions_->setVisible(k == MeasurementKind::Respiration);
    // Other kinds show none of the three forms.
    readoutOptions_->setVisible(k == MeasurementKind::Settling || k == MeasurementKind::Drift);
}

MeasurementKind MeasurementsPanel::kind() const
{
    return static_cast<MeasurementKind>(kind_->currentData().toInt());
}

void MeasurementsPanel::setKind(MeasurementKind k)
{
    kind_->setCurrentIndex(kind_->findData(static_cast<int>(k)));
}

analysis::MeasurementSettings MeasurementsPanel::settings() const
{
    // All fields are filled whatever the kind, not only those its form shows.
    analysis::MeasurementSettings s;
    s.reference.value = reference_->value();
    s.reference.unit = referenceUnit_->currentIndex() == 1 ? analysis::GasReference::Unit::Mmhg
                                                           : analysis::GasReference::Unit::Percent;
    s.tolerance.mmhg = toleranceMmhg_->value();
    s.tolerance.percentOfReference = tolerancePercent_->value();
    s.referenceBpm = referenceBpm_->value();
    s.respirationToleranceBpm = toleranceBpm_->value();
    s.settlingBand = settlingBand_->value();
    s.readout = static_cast<Readout>(readout_->currentData().toInt());
    return s;
}

void MeasurementsPanel::setSettings(const analysis::MeasurementSettings& s)
{
    // QDoubleSpinBox clamps to its range: a tolerance of 60 mmHg shows as 50, and settings() then
    // returns 50.
    reference_->setValue(s.reference.value);
    referenceUnit_->setCurrentIndex(s.reference.unit == analysis::GasReference::Unit::Mmhg ? 1 : 0);
    toleranceMmhg_->setValue(s.tolerance.mmhg);
    tolerancePercent_->setValue(s.tolerance.percentOfReference);
    referenceBpm_->setValue(s.referenceBpm);
    toleranceBpm_->setValue(s.respirationToleranceBpm);
    settlingBand_->setValue(s.settlingBand);
    // findData gives -1 for a readout not listed, and max makes that the first item.
    readout_->setCurrentIndex(std::max(0, readout_->findData(static_cast<int>(s.readout))));
}

QString MeasurementsPanel::notes() const
{
    return notes_->toPlainText();
}

void MeasurementsPanel::setNotes(const QString& notes)
{
    // Loading notes, as from a saved review, does not emit notesEdited.
    const QSignalBlocker quiet(notes_);
    notes_->setPlainText(notes);
}
