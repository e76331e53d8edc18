/*
 * Presents a ReplaySource as a BoardLink by turning the source's signals into a LinkStatus. open()
 * sets Replaying with the capture's file name, and close() stops the source and sets the default
 * status. followSource ignores the source while the state is NoPort.
 */
#include "record/ReplayLink.h"

#include <QFileInfo>

ReplayLink::ReplayLink(ChunkPipeline& pipeline, QObject* parent)
    : BoardLink(pipeline, {}, parent)
    , source_(pipeline)
{
    // Before whoever else follows the replay, so they find the status told.
    connect(&source_, &ReplaySource::finished, this, &ReplayLink::followSource);
    connect(&source_, &ReplaySource::restarted, this, &ReplayLink::followSource);
    connect(&source_, &ReplaySource::stateChanged, this, &ReplayLink::followSource);
}

QString ReplayLink::open(const QString& capture)
{
    if (const QString error = source_.open(capture); !error.isEmpty()) {
        setStatus({});
        return error;
    }
    LinkStatus playing;
    playing.state = LinkStatus::State::Replaying;
    playing.name = QFileInfo(capture).fileName();
    playing.device = capture;
    setStatus(playing);
    return {};
}

void ReplayLink::close()
{
    source_.stop();
    setStatus({});
}

void ReplayLink::followSource()
{
    if (status_.state == LinkStatus::State::NoPort)
        return; // closed
    LinkStatus next = status_;
    // A finished source with a problem gives ReplayEnded with its offset and reason; otherwise
    // damageAt is -1 with no reason, so a restart clears old damage.
    next.state = source_.isFinished() ? LinkStatus::State::ReplayEnded : LinkStatus::State::Replaying;
    next.damageAt = -1;
    next.reason.clear();
    if (source_.isFinished() && source_.problem()) {
        next.damageAt = source_.problem()->offset;
        next.reason = source_.problem()->reason;
    }
    setStatus(next);
}

void ReplayLink::setStatus(const LinkStatus& status)
{
    // Equal statuses emit nothing, so repeated source signals do not repeat statusChanged.
    if (status == status_)
        return;
    status_ = status;
    emit statusChanged(status_);
}
