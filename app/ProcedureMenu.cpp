/*
 * Ties the main window's procedure request, the procedure window's buttons and the controller
 * together, and starts the procedure file the operator picks; while one runs, asking again only
 * brings its window forward.
 */
#include "app/ProcedureMenu.h"

#include "ui/DialogFolders.h"
#include "ui/Form1.h"
#include "ui/ProcedureWindow.h"

// Members are made in declaration order, so window_ exists before control_ takes it, and host_
// before control_ is given it.
ProcedureMenu::ProcedureMenu(Form1& view, BoardSession& session, QObject* parent)
    : QObject(parent)
    , view_(view)
    , window_(new ProcedureWindow(&view))
    , host_(session)
    , control_(*window_, host_)
{
    connect(&view_, &Form1::procedureRequested, this, &ProcedureMenu::choose);
    connect(window_, &ProcedureWindow::nextRequested, &control_, &ProcedureControl::next);
    connect(window_, &ProcedureWindow::repeatRequested, &control_, &ProcedureControl::repeat);
    connect(window_, &ProcedureWindow::skipRequested, &control_, &ProcedureControl::skip);
    connect(window_, &ProcedureWindow::abortRequested, &control_, &ProcedureControl::abort);
}

ProcedureMenu::~ProcedureMenu()
{
    // The window has the main window as its parent; if that went first and deleted it, the
    // QPointer is null and this deletes nothing.
    delete window_.data();
}

void ProcedureMenu::choose()
{
    if (control_.running()) {
        window_->present();
        return;
    }
    // The shipped procedures' folder comes first; the file dialogs' remembered folder is used only
    // when there is none.
    QString folder = ProcedureControl::shippedProcedures();
    if (folder.isEmpty())
        folder = dialogStartFolder(rememberedDialogFolder());
    const QString file = ProcedureWindow::chooseFile(&view_, folder);
    if (file.isEmpty())
        return;
    if (const QString why = control_.start(file); !why.isEmpty())
        view_.showWarning(tr("Run Procedure"), why);
}
