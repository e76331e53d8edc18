#pragma once
// The trends of one board session: the history of the whole run, kept from
// the start whether or not the window is open, and the Trends window, made
// the first time View > Trends… asks for it. The history reads the
// session's readings as one of its consumers.

#include "analysis/ReadingHistory.h"

#include <QObject>
#include <QPointer>

class Form1;
class TrendsWindow;

class TrendsControl : public QObject {
    Q_OBJECT
public:
    explicit TrendsControl(Form1& view, QObject* parent = nullptr);
    ~TrendsControl() override;

    ReadingHistory& history() { return history_; }
    // Shows the window (making it first if need be) and brings it forward.
    void showWindow();
    // The window, while it exists.
    TrendsWindow* window() const;

private:
    Form1& view_;
    ReadingHistory history_;
    QPointer<TrendsWindow> window_;
};
