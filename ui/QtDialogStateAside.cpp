#include "ui/QtDialogStateAside.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

// Where Qt keeps a user's settings files unless told otherwise; the program
// tells it nothing else.
QString usualUserPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace

QtDialogStateAside::QtDialogStateAside()
{
    // With no scratch folder the dialog's state goes where Qt puts it; a
    // missing feature is better than a dialog that does not open.
    if (scratch_.isValid())
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch_.path());
}

QtDialogStateAside::~QtDialogStateAside()
{
    if (scratch_.isValid())
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, usualUserPath());
}
