#include "app/TrendsControl.h"

#include "ui/Form1.h"
#include "ui/TrendsWindow.h"

TrendsControl::TrendsControl(Form1& view, QObject* parent)
    : QObject(parent)
    , view_(view)
{
    connect(&view_, &Form1::trendsRequested, this, &TrendsControl::showWindow);
}

TrendsControl::~TrendsControl()
{
    // The window reads the history: it goes first.
    delete window_;
}

void TrendsControl::showWindow()
{
    if (!window_) {
        // A top-level window of its own (no parent), so the main window's
        // fixed layout and its place are untouched; it goes with the control.
        window_ = new TrendsWindow(history_);
        window_->setWindowIcon(view_.windowIcon());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

TrendsWindow* TrendsControl::window() const
{
    return window_;
}
