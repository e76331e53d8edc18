#include "link/DeviceCommands.h"

#include "link/SerialError.h"
#include "link/SerialPort.h"

LabelStep nextFlowStep(const QString& flowLabel)
{
    if (flowLabel == u"100")
        return {QStringLiteral("150"), commandBytes(commands::Flow150)};
    if (flowLabel == u"150")
        return {QStringLiteral("60"), commandBytes(commands::Flow60)};
    return {QStringLiteral("100"), commandBytes(commands::Flow100)};
}

LabelStep nextSpeedStep(const QString& speedLabel)
{
    if (speedLabel == u"50")
        return {QStringLiteral("25"), commandBytes(commands::Rate25)};
    return {QStringLiteral("50"), commandBytes(commands::Rate50)};
}

QByteArray compensationCommand(char prefix, const QString& itemText)
{
    QByteArray command(1, prefix);
    if (!itemText.isEmpty())
        command.append(itemText.front().toLatin1());
    return command;
}

bool DeviceCommands::SendCommand(QByteArrayView text)
{
    if (!port_.PortOpen())
        return false;
    qsizetype i = 0;
    try {
        for (; i < text.size(); ++i)
            port_.Output(text.sliced(i, 1));
    } catch (const SerialError&) {
        // The device failed under us; the port reports the loss on its own.
        tellSent(text.first(i));
        return false;
    }
    tellSent(text);
    return true;
}
