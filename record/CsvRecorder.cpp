#include "record/CsvRecorder.h"

#include "protocol/WireFormat.h"
#include "record/CsvText.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

namespace {

struct Column {
    const char* name;
    const char* unit;
};

// The readouts by the names of the window's controls, lower case, with the
// units of their captions.
Column columnOf(Readout readout)
{
    switch (readout) {
    case Readout::Etco2: return {"etco2", "mmHg"};
    case Readout::Temperature:
        return {"temperature",
                "\xC2\xB0"
                "C"};
    case Readout::Pressure: return {"pressure", "mmHg"};
    case Readout::Status: return {"status", ""};
    case Readout::Respiration: return {"respiration", "bpm"};
    case Readout::Error: return {"error", ""};
    case Readout::Flowrate: return {"flow", ""};
    case Readout::Inco2: return {"inco2", "mmHg"};
    case Readout::Fio2: return {"fio2", "%"};
    case Readout::Count: break;
    }
    return {"unknown", ""};
}

} // namespace

CsvRecorder::CsvRecorder(qint64 startWallMs)
    : startWallMs_(startWallMs)
    , decoder_(*this, QLocale::c())
{
    for (std::size_t i = 0; i < fragments_.size(); ++i) {
        const Column column = columnOf(static_cast<Readout>(i));
        RowFragments& f = fragments_[i];
        f.readout = QByteArray(column.name) + ',';
        f.tail = ',' + QByteArray(column.unit) + ",\r\n";
    }
}

QByteArray CsvRecorder::headerRow()
{
    return QByteArrayLiteral("time_s,wall_time,readout,value,unit,text\r\n");
}

// Writes `value` in decimal at `at`; returns the end.
char* CsvRecorder::writeDecimal(char* at, std::uint32_t value)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        *at++ = digits[--n];
    return at;
}

char* CsvRecorder::writeMillis(char* at, unsigned ms)
{
    *at++ = static_cast<char>('0' + ms / 100);
    *at++ = static_cast<char>('0' + ms / 10 % 10);
    *at++ = static_cast<char>('0' + ms % 10);
    return at;
}

void CsvRecorder::updateTimePrefix()
{
    if (prefixValid_ && prefixTime_ == recordTime_)
        return;
    const qint64 wallMs = startWallMs_ + recordTime_;
    const qint64 second = wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000;
    if (!secondValid_ || second != second_) {
        // Once a second: the calendar is QDateTime's to get right.
        secondText_ = QDateTime::fromSecsSinceEpoch(second, QTimeZone::utc())
                          .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
                          .toLatin1();
        second_ = second;
        secondValid_ = true;
    }
    // "time_s," is at most 12 bytes, ".mmmZ," 6; QDateTime's dates are far shorter than the rest.
    char text[kNumberRowBytes];
    char* at = writeDecimal(text, recordTime_ / 1000);
    *at++ = '.';
    at = writeMillis(at, recordTime_ % 1000);
    *at++ = ',';
    const qsizetype dateBytes = std::min<qsizetype>(secondText_.size(), kNumberRowBytes - 32);
    std::memcpy(at, secondText_.constData(), static_cast<std::size_t>(dateBytes));
    at += dateBytes;
    *at++ = '.';
    at = writeMillis(at, static_cast<unsigned>(wallMs - second * 1000));
    *at++ = 'Z';
    *at++ = ',';
    timePrefix_.resize(0); // keeps its memory
    timePrefix_.append(text, at - text);
    prefixTime_ = recordTime_;
    prefixValid_ = true;
}

void CsvRecorder::beginRow(const char* readout)
{
    updateTimePrefix();
    out_.append(timePrefix_);
    out_.append(readout);
    out_.append(',');
}

// A row of a number: put together on the stack and appended at once, as
// numbers make nearly all rows.
void CsvRecorder::appendNumberRow(QByteArrayView readout, QByteArrayView number, QByteArrayView tail)
{
    updateTimePrefix();
    const qsizetype size = timePrefix_.size() + readout.size() + number.size() + tail.size();
    if (size > kNumberRowBytes) { // not for any value the decoder gives
        out_.append(timePrefix_);
        out_.append(readout);
        out_.append(number);
        out_.append(tail);
        return;
    }
    char row[kNumberRowBytes];
    char* at = row;
    for (const QByteArrayView part : {QByteArrayView(timePrefix_), readout, number, tail}) {
        std::memcpy(at, part.data(), static_cast<std::size_t>(part.size()));
        at += part.size();
    }
    out_.append(row, size);
}

void CsvRecorder::add(const capture::Record& record)
{
    recordTime_ = record.timeMs;
    if (record.direction == capture::Direction::Out) {
        beginRow("command");
        out_.append(",,");
        csv::appendTextField(out_, QString::fromLatin1(record.bytes));
        out_.append("\r\n");
        return;
    }
    if (record.direction == capture::Direction::Marker) {
        beginRow("marker");
        out_.append(",,");
        csv::appendTextField(out_, capture::markerText(record.bytes));
        out_.append("\r\n");
        return;
    }
    for (const char c : record.bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (pendingText_ && wire::isHeader(byte))
            writePendingText();
        decoder_.feed(byte);
    }
}

void CsvRecorder::finish()
{
    if (pendingText_)
        writePendingText();
}

void CsvRecorder::writePendingText()
{
    const Readout readout = *pendingText_;
    pendingText_.reset();
    beginRow(columnOf(readout).name);
    out_.append(",,");
    csv::appendTextField(out_, readout == Readout::Status ? decoder_.statusText() : decoder_.errorText());
    out_.append("\r\n");
}

void CsvRecorder::showReadout(Readout readout, const QString& text)
{
    if (readout == Readout::Status || readout == Readout::Error) {
        pendingText_ = readout; // the decoder keeps the text; written when ended
        return;
    }
    const RowFragments& fragments = fragments_[static_cast<std::size_t>(readout)];
    // Digits and '.' only (the C locale), at most "102.4".
    char number[16];
    const qsizetype n = std::min<qsizetype>(text.size(), sizeof number);
    for (qsizetype i = 0; i < n; ++i)
        number[i] = static_cast<char>(text.at(i).unicode());
    appendNumberRow(fragments.readout, QByteArrayView(number, n), fragments.tail);
}

void CsvRecorder::plotSample(int value)
{
    char digits[10];
    const unsigned v = value < 0 ? 0u : static_cast<unsigned>(value); // 0..102 on the chart's scale
    const char* end = writeDecimal(digits, v);
    appendNumberRow("waveform,", QByteArrayView(digits, end - digits), ",chart,\r\n");
}
