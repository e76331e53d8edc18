#pragma once
// A measurement made beside the event loop: the work runs on a thread of its
// own over data nothing else changes meanwhile (a snapshot of the history,
// copied by the work itself), tells how far it is, and can be cancelled; its results come back on the
// thread that owns the job, and only if it was not cancelled. One at a time.

#include "analysis/MeasurementResult.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace analysis {

class MeasurementJob : public QObject {
    Q_OBJECT
public:
    // The work; its long loops pass checkpoints (analysis/WorkCheckpoint.h).
    using Work = std::function<std::vector<MeasurementResult>()>;

    explicit MeasurementJob(QObject* parent = nullptr);
    // Cancels running work and waits for its thread.
    ~MeasurementJob() override;

    // Starts `work` on a thread of its own; false while other work runs.
    bool start(Work work);
    // Stops the work at its next checkpoint; it gives no results.
    void cancel();
    bool running() const { return thread_ != nullptr; }

signals:
    // The share done, in whole percent, as it grows.
    void progressed(int percent);
    // The work's results (not after a cancel).
    void finished(const std::vector<analysis::MeasurementResult>& results);
    // The work failed (memory ran out): why.
    void failed(const QString& why);
    // Finished, failed or cancelled: another can start.
    void ended();

private:
    QThread* thread_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

} // namespace analysis
