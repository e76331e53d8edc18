#include "record/CsvRecorder.h"

#include "protocol/ReadoutTable.h"
#include "protocol/WireFormat.h"
#include "record/CsvText.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

QByteArrayView view(std::string_view text)
{
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

// "name," and ",unit,\r\n" of each readout's number rows, from the readout table.
struct RowFragments {
    QByteArray readout;
    QByteArray tail;
};

const std::array<RowFragments, kReadoutCount>& fragments()
{
    static const std::array<RowFragments, kReadoutCount> made = [] {
        std::array<RowFragments, kReadoutCount> f;
        for (const ReadoutInfo& info : kReadoutTable) {
            RowFragments& row = f[readoutIndex(info.readout)];
            row.readout = view(info.name).toByteArray() + ',';
            row.tail = ',' + view(info.unit).toByteArray() + ",\r\n";
        }
        return f;
    }();
    return made;
}

const QByteArray& waveformName()
{
    static const QByteArray name = view(kWaveformInfo.name).toByteArray() + ',';
    return name;
}

const QByteArray& waveformTail()
{
    static const QByteArray tail = ',' + view(kWaveformInfo.unit).toByteArray() + ",\r\n";
    return tail;
}

} // namespace

CsvRecorder::CsvRecorder(qint64 startWallMs, std::int64_t originMs)
    : startWallMs_(startWallMs)
    , originMs_(originMs)
{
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

void CsvRecorder::setTime(std::int64_t timeMs)
{
    // The capture's times are 32-bit milliseconds since the start.
    recordTime_ = static_cast<std::uint32_t>(std::max<std::int64_t>(0, timeMs - originMs_));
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

void CsvRecorder::appendTextRow(QByteArrayView readout, QStringView text)
{
    updateTimePrefix();
    out_.append(timePrefix_);
    out_.append(readout);
    out_.append(",,,");
    csv::appendTextField(out_, text);
    out_.append("\r\n");
}

namespace {

// The `value` column of every value the board can send (0..wire::kMaxValue),
// whole and in tenths, made once: numbers make nearly all rows.
struct NumberText {
    char text[7];
    std::uint8_t size;
};

constexpr int kTabledValues = wire::kMaxValue + 1;

const std::array<std::array<NumberText, kTabledValues>, 2>& numberTexts()
{
    static const auto made = [] {
        std::array<std::array<NumberText, kTabledValues>, 2> t {};
        for (int v = 0; v < kTabledValues; ++v) {
            for (const bool tenths : {false, true}) {
                const int whole = tenths ? v / 10 : v;
                const int tenth = tenths ? v % 10 : 0;
                NumberText& n = t[tenths ? 1 : 0][static_cast<std::size_t>(v)];
                const int size = tenth != 0 ? std::snprintf(n.text, sizeof n.text, "%d.%d", whole, tenth)
                                            : std::snprintf(n.text, sizeof n.text, "%d", whole);
                n.size = static_cast<std::uint8_t>(size);
            }
        }
        return t;
    }();
    return made;
}

} // namespace

// A row of a number, written straight into the rows' buffer.
void CsvRecorder::appendNumberRow(QByteArrayView readout, int value, bool tenths, QByteArrayView tail)
{
    updateTimePrefix();
    char number[16];
    QByteArrayView digits;
    const auto v = static_cast<std::uint32_t>(std::max(value, 0));
    if (v < kTabledValues) {
        const NumberText& n = numberTexts()[tenths ? 1 : 0][v];
        digits = QByteArrayView(n.text, n.size);
    } else {
        char* end = writeDecimal(number, tenths ? v / 10 : v);
        if (tenths && v % 10 != 0) {
            *end++ = '.';
            *end++ = static_cast<char>('0' + v % 10);
        }
        digits = QByteArrayView(number, end - number);
    }
    const qsizetype size = timePrefix_.size() + readout.size() + digits.size() + tail.size();
    const qsizetype at = out_.size();
    if (out_.capacity() - at < size)
        out_.reserve(std::max<qsizetype>(2 * out_.capacity(), at + size + 4096));
    out_.resize(at + size); // within the capacity: no copy, no allocation
    char* to = out_.data() + at;
    for (const QByteArrayView part : {QByteArrayView(timePrefix_), readout, digits, tail}) {
        std::memcpy(to, part.data(), static_cast<std::size_t>(part.size()));
        to += part.size();
    }
}

void CsvRecorder::reading(const Reading& reading)
{
    setTime(reading.timeMs);
    const RowFragments& f = fragments()[readoutIndex(reading.readout)];
    appendNumberRow(f.readout, reading.value, readoutInfo(reading.readout).scale == ReadoutScale::Tenths, f.tail);
}

void CsvRecorder::waveform(const WaveformSample& sample)
{
    setTime(sample.timeMs);
    appendNumberRow(waveformName(), sample.tenths, true, waveformTail());
}

void CsvRecorder::textChanged(Readout readout, const QString& text, std::int64_t /*timeMs*/)
{
    if (text.isEmpty()) {
        // A header: the text starts, and is written once complete.
        pendingText_ = readout;
        pending_.resize(0);
        return;
    }
    if (pendingText_ != readout)
        return; // started before this writer did
    // The decoder only ever adds one character, so the copy grows with it.
    if (text.size() == pending_.size() + 1)
        pending_.append(text.back());
    else
        pending_ = QString(text.constData(), text.size());
}

void CsvRecorder::textCompleted(Readout readout, const QString& text, std::int64_t timeMs)
{
    if (pendingText_ != readout)
        return;
    pendingText_.reset();
    setTime(timeMs);
    appendTextRow(fragments()[readoutIndex(readout)].readout.chopped(1), text);
}

void CsvRecorder::finish(std::int64_t timeMs)
{
    if (!pendingText_)
        return;
    const Readout readout = *std::exchange(pendingText_, std::nullopt);
    setTime(timeMs);
    appendTextRow(fragments()[readoutIndex(readout)].readout.chopped(1), pending_);
}

void CsvRecorder::commandSent(const QByteArray& command, std::int64_t timeMs)
{
    setTime(timeMs);
    appendTextRow("command", QString::fromLatin1(command));
}

void CsvRecorder::markerSet(const QString& text, std::int64_t timeMs)
{
    setTime(timeMs);
    appendTextRow("marker", text);
}
