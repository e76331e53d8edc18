/*
 * Keeps a stack of WorkScope objects per thread, linked through the current pointer and each
 * scope's outer_, so the free checkpoint functions reach the innermost scope without being passed
 * it. Scopes must end in the reverse order of their creation.
 */
#include "analysis/WorkCheckpoint.h"

#include <algorithm>

namespace analysis {

namespace {

thread_local WorkScope* current = nullptr;

} // namespace

WorkScope::WorkScope(const std::atomic<bool>& cancel, std::function<void(double)> progress)
    : cancel_(cancel)
    , progress_(std::move(progress))
    , outer_(current)
{
    current = this;
}

WorkScope::~WorkScope()
{
    current = outer_;
}

void WorkScope::stage(int index, int count)
{
    if (!current)
        return;
    current->stage_ = std::max(0, index);
    current->stages_ = std::max(1, count);
    checkpoint(0, 1);
}

void stopIfCancelled()
{
    if (current && current->cancel_.load(std::memory_order_relaxed))
        throw WorkCancelled{};
}

void checkpoint(std::size_t done, std::size_t total)
{
    WorkScope* scope = current;
    if (!scope)
        return;
    if (scope->cancel_.load(std::memory_order_relaxed))
        throw WorkCancelled{};
    // For example, stage 1 of 4 with 50 of 100 done gives (1 + 0.5) / 4 = 0.375; progress is
    // called only when this exceeds what was last reported.
    const double within = total == 0 ? 0.0 : std::clamp(double(done) / double(total), 0.0, 1.0);
    // Loops of one stage may follow each other: the share shown never goes back.
    const double share = std::min(1.0, (scope->stage_ + within) / scope->stages_);
    if (share > scope->reported_) {
        scope->reported_ = share;
        if (scope->progress_)
            scope->progress_(share);
    }
}

} // namespace analysis
