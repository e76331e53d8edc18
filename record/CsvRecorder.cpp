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
    case Readout::Temperature: return {"temperature", "\xC2\xB0" "C"};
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

void CsvRecorder::appendWallTime(QByteArray& out, qint64 ms)
{
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (!secondValid_ || second != second_) {
        secondText_ = QDateTime::fromSecsSinceEpoch(second, QTimeZone::utc())
                          .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
                          .toLatin1();
        second_ = second;
        secondValid_ = true;
    }
    const auto milli = static_cast<int>(ms - second * 1000);
    out.append(secondText_);
    out.append('.');
    out.append(static_cast<char>('0' + milli / 100));
    out.append(static_cast<char>('0' + milli / 10 % 10));
    out.append(static_cast<char>('0' + milli % 10));
    out.append('Z');
}

void CsvRecorder::updateTimePrefix()
{
    if (prefixValid_ && prefixTime_ == recordTime_)
        return;
    timePrefix_.clear();
    timePrefix_.append(QByteArray::number(recordTime_ / 1000));
    timePrefix_.append('.');
    const std::uint32_t ms = recordTime_ % 1000;
    timePrefix_.append(static_cast<char>('0' + ms / 100));
    timePrefix_.append(static_cast<char>('0' + ms / 10 % 10));
    timePrefix_.append(static_cast<char>('0' + ms % 10));
    timePrefix_.append(',');
    appendWallTime(timePrefix_, startWallMs_ + recordTime_);
    timePrefix_.append(',');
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
    char digits[12];
    int n = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value); // 0..102 on the chart's scale
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 11);
    char forward[12];
    for (int i = 0; i < n; ++i)
        forward[i] = digits[n - 1 - i];
    appendNumberRow("waveform,", QByteArrayView(forward, n), ",chart,\r\n");
}
