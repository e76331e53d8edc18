#include "ui/RepaintPacer.h"

#include <QCoreApplication>

#include <algorithm>

RepaintPacer& RepaintPacer::instance()
{
    static QPointer<RepaintPacer> pacer;
    if (!pacer)
        pacer = new RepaintPacer(QCoreApplication::instance());
    return *pacer;
}

RepaintPacer::RepaintPacer(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RepaintPacer::onWaitOver);
}

void RepaintPacer::request(QWidget* widget)
{
    add(widget, nullptr);
}

void RepaintPacer::request(QWidget* widget, const QRect& area)
{
    if (!area.isEmpty())
        add(widget, &area);
}

bool RepaintPacer::frameStillOpen() const
{
    // A frame whose widgets were not painted after all (hidden, or on a
    // window that is not shown) is over after one period anyway.
    return frameOpen_ && sinceOpened_.elapsed() < kFrameMs;
}

void RepaintPacer::add(QWidget* widget, const QRect* area)
{
    if (frameStillOpen()) {
        // This pass's frame has not been painted yet: join it.
        if (area)
            widget->update(*area);
        else
            widget->update();
        return;
    }
    if (pending_.empty())
        firstWaiting_.start();
    auto it = std::find_if(pending_.begin(), pending_.end(), [widget](const Pending& p) { return p.widget == widget; });
    if (it == pending_.end()) {
        pending_.push_back({widget, QRegion(), false});
        it = pending_.end() - 1;
    }
    if (!area)
        it->whole = true;
    else if (!it->whole)
        it->area += *area;

    if (!sinceFrame_.isValid() || sinceFrame_.elapsed() >= kFrameMs)
        flush();
    else if (!timer_.isActive())
        timer_.start(kFrameMs);
}

void RepaintPacer::flush()
{
    if (pending_.empty())
        return;
    sinceFrame_.start();
    openFrame();
}

void RepaintPacer::onWaitOver()
{
    if (pending_.empty())
        return;
    sinceFrame_ = firstWaiting_;
    openFrame();
}

void RepaintPacer::openFrame()
{
    timer_.stop();
    // Qt paints everything updated in this pass of the event loop together;
    // until then further requests go straight into the same frame.
    frameOpen_ = true;
    sinceOpened_.start();
    const std::vector<Pending> due = std::exchange(pending_, {});
    for (const Pending& p : due) {
        if (!p.widget)
            continue;
        if (p.whole)
            p.widget->update();
        else
            p.widget->update(p.area);
    }
}

void RepaintPacer::painting()
{
    frameOpen_ = false;
}
