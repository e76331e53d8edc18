#include "app/DataFreshness.h"

#include <QCoreApplication>

DataFreshness::DataFreshness(QObject* parent)
    : QObject(parent)
{
    silence_.start();
    // Often enough for the seconds counted in the indicator.
    tick_.setInterval(250);
    connect(&tick_, &QTimer::timeout, this, &DataFreshness::update);
    tick_.start();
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
    update();
}

void DataFreshness::update()
{
    const qint64 silentMs = silence_.elapsed();
    const bool stale = !(portOpen_ || replaying_) || !byteSinceOpen_ || silentMs >= kSilenceMs;
    const QString text = silentMs >= kSilenceMs
        ? QCoreApplication::translate("DataFreshness", "no data for %1 s").arg(silentMs / 1000)
        : QString();
    if (stale == stale_ && text == silenceText_)
        return;
    stale_ = stale;
    silenceText_ = text;
    emit changed();
}
