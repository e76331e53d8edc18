#pragma once
// A bordered label that shows one value. Setting its text is cheap: it keeps
// only what it can show and repaints only when that changes, at most once a
// frame (see RepaintPacer), so the decoder may replace it for every byte.

#include <QFrame>
#include <QString>

class ReadoutLabel : public QFrame {
    Q_OBJECT
public:
    // Longer texts (Status and Error, up to Decoder::kKeptTextChars) are cut
    // to their start; no label is wide enough to show more.
    static constexpr qsizetype kShownChars = 400;
    // Texts up to this long shrink to fit instead of being cut.
    static constexpr qsizetype kShrinkToFitChars = 12;

    explicit ReadoutLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    // A stale value (not live: no data lately, or the port is closed) is
    // drawn greyed, as disabled text, and keeps its text.
    bool isStale() const { return stale_; }
    void setStale(bool stale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool stale_ = false;
};
