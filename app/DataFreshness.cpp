#include "app/DataFreshness.h"

#include <QCoreApplication>

#include <algorithm>

DataFreshness::DataFreshness(QObject* parent)
    : QObject(parent)
{
    silence_.start();
    // Not a steady tick: update() wakes it only for the next moment the state
    // can change, so a live stream (or none) costs no wake-ups in between.
    tick_.setSingleShot(true);
    connect(&tick_, &QTimer::timeout, this, &DataFreshness::update);
    update();
}

void DataFreshness::consume(QByteArrayView chunk, std::int64_t /*timeMs*/)
{
    if (chunk.isEmpty())
        return;
    silence_.restart();
    byteSinceOpen_ = true;
    // Cheap while live: only a change of state does any work.
    if (stale_ || !silenceText_.isEmpty())
        update();
}

void DataFreshness::setPortOpen(bool open)
{
    if (open) {
        silence_.restart();
        byteSinceOpen_ = false;
    }
    portOpen_ = open;
    update();
}

void DataFreshness::setReplaying(bool replaying)
{
    if (replaying) {
        silence_.restart();
        byteSinceOpen_ = false;
    }
    replaying_ = replaying;
    paused_ = false;
    update();
}

void DataFreshness::setReplayPaused(bool paused)
{
    paused_ = paused && replaying_;
    silence_.restart();
    update();
}

void DataFreshness::update()
{
    // Nothing comes from a paused replay, and nothing is missing.
    const qint64 silentMs = paused_ ? 0 : silence_.elapsed();
    const bool stale = !(portOpen_ || replaying_) || !byteSinceOpen_ || silentMs >= kSilenceMs;
    const QString text = silentMs >= kSilenceMs
        ? QCoreApplication::translate("DataFreshness", "no data for %1 s").arg(silentMs / 1000)
        : QString();
    // Bytes arriving only push the silence back, so the timer is not touched
    // for them: it finds out when it fires, and waits for the rest.
    const qint64 untilChange = silentMs < kSilenceMs ? kSilenceMs - silentMs : 1000 - silentMs % 1000;
    if (paused_)
        tick_.stop();
    else
        tick_.start(static_cast<int>(std::max<qint64>(1, untilChange)));
    if (stale == stale_ && text == silenceText_)
        return;
    stale_ = stale;
    silenceText_ = text;
    emit changed();
}
