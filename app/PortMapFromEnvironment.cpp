/*
 * Builds the port map from TALVO_COM1 up to TALVO_COM<kPortCount>, changing only ports whose
 * variable is set, even to an empty value.
 */
#include "app/PortMapFromEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

PortMap portMapFromEnvironment()
{
    PortMap map;
    for (int k = 1; k <= kPortCount; ++k) {
        const QByteArray variable = "TALVO_COM" + QByteArray::number(k);
        if (qEnvironmentVariableIsSet(variable.constData()))
            map.setDevice(k, qEnvironmentVariable(variable.constData()));
    }
    return map;
}
