#include "ui/StatusTextFit.h"

#include <QStringList>

#include <algorithm>

namespace {

const QChar kEllipsis(0x2026);

// Paths, and file names long enough to be worth it (a recording's name
// holds its date and time), are shortened in the middle: their start and
// their end both tell which one it is.
bool isPath(const QString& word)
{
    return word.startsWith(u'/') || word.startsWith(QStringLiteral("\\\\"))
        || (word.size() > 12 && word.contains(u'.') && !word.endsWith(u'.'));
}

// A path may end in punctuation of the sentence around it.
QString trailingPunctuation(const QString& word)
{
    qsizetype n = word.size();
    while (n > 0 && (word[n - 1] == u';' || word[n - 1] == u',' || word[n - 1] == u':' || word[n - 1] == u')'))
        --n;
    return word.mid(n);
}

} // namespace

QString fitStatusText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;

    const QStringList original = text.split(u' ');
    QStringList words = original;
    // Shorten every path in the middle, a few pixels at a time so that what
    // is left fills the room, to no less than a dozen characters' width.
    const int floor = metrics.horizontalAdvance(QStringLiteral("/dev/tt") + kEllipsis + QStringLiteral("USB0"));
    int widest = 0;
    for (const QString& word : original) {
        if (isPath(word))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    }
    const int step = std::max(1, metrics.averageCharWidth() / 2);
    for (int pathWidth = widest - step; pathWidth > floor - step; pathWidth -= step) {
        words = original;
        for (QString& word : words) {
            if (!isPath(word) || metrics.horizontalAdvance(word) <= pathWidth)
                continue;
            const QString tail = trailingPunctuation(word);
            const QString path = word.left(word.size() - tail.size());
            word = metrics.elidedText(path, Qt::ElideMiddle, std::max(pathWidth, floor)) + tail;
        }
        const QString joined = words.join(u' ');
        if (metrics.horizontalAdvance(joined) <= width)
            return joined;
    }
    // Still too long: leave whole words off the end, never cutting one.
    QString fitted;
    for (const QString& word : words) {
        const QString next = fitted.isEmpty() ? word : fitted + u' ' + word;
        if (metrics.horizontalAdvance(next + u' ' + kEllipsis) > width)
            break;
        fitted = next;
    }
    return fitted.isEmpty() ? QString(kEllipsis) : fitted + u' ' + kEllipsis;
}
