/*
 * Runs one measurement's work on its own low-priority thread and brings progress and the outcome
 * back to the job's thread through queued calls. start makes a new shared cancel flag, held by
 * both the thread's closure and cancel_, so cancel() or the destructor reaches the running work
 * through it. The progress callback posts only when the whole percent changes. The last queued
 * call deletes the thread and clears thread_, so running() turns false. It then emits failed, or
 * finished if nothing cancelled, and always ended.
 */
#include "analysis/MeasurementJob.h"

#include "analysis/WorkCheckpoint.h"

#include <QThread>

#include <exception>

namespace analysis {

MeasurementJob::MeasurementJob(QObject* parent)
    : QObject(parent)
{
}

MeasurementJob::~MeasurementJob()
{
    if (thread_) {
        cancel_->store(true);
        thread_->wait();
        delete thread_;
    }
}

bool MeasurementJob::start(Work work)
{
    if (thread_)
        return false;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    // The job outlives its thread (the destructor waits for it), so the
    // thread may post to it; what it posts after the job is gone is dropped.
    thread_ = QThread::create([this, cancel, work = std::move(work)] {
        std::vector<MeasurementResult> results;
        QString error;
        bool cancelled = false;
        int shown = -1;
        try {
            const WorkScope scope(*cancel, [this, &shown](double share) {
                const int percent = int(share * 100);
                if (percent == shown)
                    return;
                shown = percent;
                QMetaObject::invokeMethod(this, [this, percent] { emit progressed(percent); }, Qt::QueuedConnection);
            });
            results = work();
        } catch (const WorkCancelled&) {
            cancelled = true;
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, cancel, cancelled, error, results = std::move(results)] {
                // The thread's function has already returned by now, so wait returns almost at
                // once and the thread can be deleted here, on the job's thread.
                thread_->wait();
                delete thread_;
                thread_ = nullptr;
                if (!error.isEmpty())
                    emit failed(error);
                else if (!cancelled && !cancel->load())
                    emit finished(results);
                emit ended();
            },
            Qt::QueuedConnection);
    });
    thread_->setObjectName(QStringLiteral("measurement"));
    thread_->start(QThread::LowPriority);
    return true;
}

void MeasurementJob::cancel()
{
    if (cancel_)
        cancel_->store(true);
}

} // namespace analysis
