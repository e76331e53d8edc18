/*
 * Turns the board's typed settings into the labels, list items and command bytes the session
 * sends, and reads compensations back from list items. Sample flow cycles 100, 150, 60 and back;
 * the waveform rate toggles 50 and 25. A compensation item must be one to three digits then "%", a
 * whole ten inside its gas's range, and its command is the gas's prefix followed by the single
 * tens digit.
 */
#include "link/BoardSettings.h"

#include "protocol/CommandTexts.h"

#include <string_view>

namespace {

QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// "30%" -> 30, for whole tens from `lowest` to `highest`.
std::optional<int> tensPercent(const QString& item, int lowest, int highest)
{
    // Two to four characters allow one to three digits before the "%": "100%" passes here and is
    // refused later by range, since the highest is 80 or 90.
    if (item.size() < 2 || item.size() > 4 || !item.endsWith(u'%'))
        return std::nullopt;
    int percent = 0;
    for (const QChar c : item.first(item.size() - 1)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Builds the value digit by digit: "30%" gives 3, then 30.
        percent = percent * 10 + (c.unicode() - u'0');
    }
    // "35%" is refused because 35 % 10 is 5; "0%" passes for N2O only.
    if (percent % 10 != 0 || percent < lowest || percent > highest)
        return std::nullopt;
    return percent;
}

QByteArray compensationCommand(char prefix, int percent)
{
    QByteArray command(1, prefix);
    // Only one digit is sent, so this holds only for 0 to 90: O2 at 40 becomes the prefix then
    // '4'.
    command.append(static_cast<char>('0' + percent / 10));
    return command;
}

} // namespace

SampleFlow nextSampleFlow(SampleFlow flow)
{
    switch (flow) {
    case SampleFlow::Ml100: return SampleFlow::Ml150;
    case SampleFlow::Ml150: return SampleFlow::Ml60;
    case SampleFlow::Ml60: return SampleFlow::Ml100;
    }
    // Reached only by a value outside the three enumerators.
    return SampleFlow::Ml100;
}

WaveformRate nextWaveformRate(WaveformRate rate)
{
    return rate == WaveformRate::Hz50 ? WaveformRate::Hz25 : WaveformRate::Hz50;
}

QString labelOf(SampleFlow flow)
{
    switch (flow) {
    case SampleFlow::Ml100: return QStringLiteral("100");
    case SampleFlow::Ml150: return QStringLiteral("150");
    case SampleFlow::Ml60: return QStringLiteral("60");
    }
    return {};
}

QString labelOf(WaveformRate rate)
{
    return rate == WaveformRate::Hz50 ? QStringLiteral("50") : QStringLiteral("25");
}

QByteArray commandFor(SampleFlow flow)
{
    switch (flow) {
    case SampleFlow::Ml100: return bytesOf(commands::Flow100);
    case SampleFlow::Ml150: return bytesOf(commands::Flow150);
    case SampleFlow::Ml60: return bytesOf(commands::Flow60);
    }
    return {};
}

QByteArray commandFor(WaveformRate rate)
{
    return bytesOf(rate == WaveformRate::Hz50 ? commands::Rate50 : commands::Rate25);
}

std::optional<N2oCompensation> n2oFromItem(const QString& item)
{
    if (const std::optional<int> percent = tensPercent(item, 0, 80))
        return N2oCompensation{*percent};
    return std::nullopt;
}

std::optional<O2Compensation> o2FromItem(const QString& item)
{
    if (const std::optional<int> percent = tensPercent(item, 20, 90))
        return O2Compensation{*percent};
    return std::nullopt;
}

QString itemOf(N2oCompensation n2o)
{
    return QStringLiteral("%1%").arg(n2o.percent);
}

QString itemOf(O2Compensation o2)
{
    return QStringLiteral("%1%").arg(o2.percent);
}

QByteArray commandFor(N2oCompensation n2o)
{
    return compensationCommand(commands::N2oPrefix, n2o.percent);
}

QByteArray commandFor(O2Compensation o2)
{
    return compensationCommand(commands::O2Prefix, o2.percent);
}
