/*
 * Draws one progress line on a stream, and only when that stream is a terminal. Each write returns
 * to the start of the line with a carriage return and overwrites it. The write pads with spaces to
 * hide any leftover from a longer earlier line. written_ records the widest line so far, so that
 * the destructor can blank all of it.
 */
#include "app/TerminalProgress.h"

#include <QtGlobal>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

TerminalProgress::TerminalProgress(std::FILE* stream, const QString& what)
    : stream_(stream)
    , what_(what)
{
#if defined(Q_OS_UNIX)
    // On other platforms terminal_ stays false and nothing is shown.
    terminal_ = ::isatty(::fileno(stream_)) == 1;
#elif defined(Q_OS_WIN)
    terminal_ = ::_isatty(::_fileno(stream_)) != 0;
#endif
}

TerminalProgress::~TerminalProgress()
{
    if (!terminal_ || written_ == 0)
        return;
    // The line goes: what follows starts on a clean one.
    std::fputc('\r', stream_);
    std::fputs(QByteArray(written_, ' ').constData(), stream_);
    std::fputc('\r', stream_);
    std::fflush(stream_);
}

void TerminalProgress::progress(qint64 done, qint64 total)
{
    if (!terminal_ || total <= 0)
        return;
    // For example, done 250 of total 1000 gives 25. The clamp keeps an overshooting done at 100,
    // and the earlier check on total avoids dividing by zero.
    const int percent = static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100));
    // Calls within the same percentage write nothing.
    if (percent == percent_)
        return;
    percent_ = percent;
    write(QStringLiteral("%1: %2 %").arg(what_).arg(percent));
}

void TerminalProgress::step(const QString& text)
{
    if (!terminal_)
        return;
    // The reset makes the next progress call redraw, even at the percentage shown before.
    percent_ = -1;
    write(QStringLiteral("%1: %2").arg(what_, text));
}

void TerminalProgress::write(const QString& text)
{
    const QByteArray line = text.toLocal8Bit();
    std::fputc('\r', stream_);
    std::fputs(line.constData(), stream_);
    // Whatever a longer line before left is blanked.
    if (written_ > line.size())
        std::fputs(QByteArray(written_ - line.size(), ' ').constData(), stream_);
    std::fflush(stream_);
    // written_ only grows, so the padding and the final blanking cover the widest line ever
    // written.
    written_ = std::max(written_, line.size());
}
