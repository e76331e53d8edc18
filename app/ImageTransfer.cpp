/*
 * Sets QT_XCB_NO_MITSHM to 1 only when the environment leaves it unset.
 */
#include "app/ImageTransfer.h"

#include <QByteArray>
#include <QtGlobal>

void chooseImageTransfer()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}
