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

// "name," and ",unit,\r\n" of each readout's number rows, from the readout
// table, in buffers of a fixed size: a row copies them whole (the copy is a
// few moves) and then moves on by their length.
constexpr std::size_t kFragmentBytes = 32;

} // namespace

struct CsvRowFragment {
    std::array<char, kFragmentBytes> text {};
    qsizetype size = 0;
    QByteArrayView view() const { return QByteArrayView(text.data(), size); }
};

struct CsvRowFragments {
    CsvRowFragment readout;
    CsvRowFragment tail;
};

namespace {

CsvRowFragment fragment(std::string_view a, std::string_view b, std::string_view c)
{
    CsvRowFragment f;
    for (const std::string_view part : {a, b, c}) {
        if (part.empty())
            continue; // an empty view may have no data pointer, which memcpy must not get
        std::memcpy(f.text.data() + f.size, part.data(), part.size());
        f.size += static_cast<qsizetype>(part.size());
    }
    return f;
}

constexpr bool fitsFragments(std::string_view name, std::string_view unit)
{
    return name.size() + 1 <= kFragmentBytes && unit.size() + 5 <= kFragmentBytes;
}

constexpr bool tableFitsFragments()
{
    for (const ReadoutInfo& info : kReadoutTable) {
        if (!fitsFragments(info.name, info.unit))
            return false;
    }
    return fitsFragments(kWaveformInfo.name, kWaveformInfo.unit);
}
static_assert(tableFitsFragments(), "a readout's name or unit is longer than a row fragment holds");

CsvRowFragments rowFragments(std::string_view name, std::string_view unit)
{
    return CsvRowFragments{fragment(name, ",", {}), fragment(",", unit, ",\r\n")};
}

const std::array<CsvRowFragments, kReadoutCount>& fragments()
{
    static const std::array<CsvRowFragments, kReadoutCount> made = [] {
        std::array<CsvRowFragments, kReadoutCount> f;
        for (const ReadoutInfo& info : kReadoutTable)
            f[readoutIndex(info.readout)] = rowFragments(info.name, info.unit);
        return f;
    }();
    return made;
}

const CsvRowFragments& waveformFragments()
{
    static const CsvRowFragments made = rowFragments(kWaveformInfo.name, kWaveformInfo.unit);
    return made;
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
char* CsvRecorder::writeDecimal(char* at, std::uint64_t value)
{
    char digits[20];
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
    // Milliseconds since the start, as the capture's records (with their time base) hold them.
    recordTime_ = static_cast<std::uint64_t>(std::max<std::int64_t>(0, timeMs - originMs_));
}

void CsvRecorder::updateTimePrefix()
{
    if (prefixValid_ && prefixTime_ == recordTime_)
        return;
    const qint64 wallMs = startWallMs_ + static_cast<qint64>(recordTime_);
    const qint64 second = wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000;
    if (!secondValid_ || second != second_) {
        // Once a second: the calendar is QDateTime's to get right.
        secondText_ = QDateTime::fromSecsSinceEpoch(second, QTimeZone::utc())
                          .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
                          .toLatin1();
        second_ = second;
        secondValid_ = true;
    }
    // "time_s," is at most 17 bytes, ".mmmZ," 6; QDateTime's dates are far shorter than the rest.
    char text[kPrefixBytes];
    char* at = writeDecimal(text, recordTime_ / 1000);
    *at++ = '.';
    at = writeMillis(at, static_cast<unsigned>(recordTime_ % 1000));
    *at++ = ',';
    const qsizetype dateBytes = std::min<qsizetype>(secondText_.size(), kPrefixBytes - 24);
    std::memcpy(at, secondText_.constData(), static_cast<std::size_t>(dateBytes));
    at += dateBytes;
    *at++ = '.';
    at = writeMillis(at, static_cast<unsigned>(wallMs - second * 1000));
    *at++ = 'Z';
    *at++ = ',';
    std::memcpy(prefix_.data(), text, static_cast<std::size_t>(at - text));
    prefixSize_ = at - text;
    prefixTime_ = recordTime_;
    prefixValid_ = true;
}

void CsvRecorder::appendTextRow(QByteArrayView readout, QStringView text)
{
    updateTimePrefix();
    out_.append(QByteArrayView(prefix_.data(), prefixSize_));
    out_.append(readout);
    out_.append(",,,");
    csv::appendTextField(out_, text);
    out_.append("\r\n");
}

namespace {

// The `value` column of every value the board can send (0..wire::kMaxValue),
// whole and in tenths, made once: numbers make nearly all rows.
struct NumberText {
    char text[8];
    qsizetype size;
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
                n.size = size;
            }
        }
        return t;
    }();
    return made;
}

} // namespace

// A row of a number, written straight into the rows' buffer: each part is
// copied whole from its fixed-size buffer, the next written over what went
// past its end, so a row costs a few moves and no calls.
void CsvRecorder::appendNumberRow(const CsvRowFragments& f, int value, bool tenths)
{
    updateTimePrefix();
    NumberText number;
    const auto v = static_cast<std::uint32_t>(std::max(value, 0));
    if (v < kTabledValues) {
        number = numberTexts()[tenths ? 1 : 0][v];
    } else {
        char* end = writeDecimal(number.text, tenths ? v / 10 : v);
        if (tenths && v % 10 != 0) {
            *end++ = '.';
            *end++ = static_cast<char>('0' + v % 10);
        }
        number.size = end - number.text;
    }
    const qsizetype size = prefixSize_ + f.readout.size + number.size + f.tail.size;
    const qsizetype at = out_.size();
    // Room for the row and for the whole last buffer copied past its end.
    constexpr qsizetype kMostCopied = kPrefixBytes + 2 * kFragmentBytes + sizeof number.text;
    if (out_.capacity() - at < kMostCopied)
        out_.reserve(std::max<qsizetype>(2 * out_.capacity(), at + kMostCopied + 4096));
    char* to = out_.data() + at;
    std::memcpy(to, prefix_.data(), kPrefixBytes);
    to += prefixSize_;
    std::memcpy(to, f.readout.text.data(), kFragmentBytes);
    to += f.readout.size;
    std::memcpy(to, number.text, sizeof number.text);
    to += number.size;
    std::memcpy(to, f.tail.text.data(), kFragmentBytes);
    out_.resize(at + size); // within the capacity: no copy, no allocation
}

void CsvRecorder::reading(const Reading& reading)
{
    setTime(reading.timeMs);
    appendNumberRow(fragments()[readoutIndex(reading.readout)], reading.value,
                    readoutInfo(reading.readout).scale == ReadoutScale::Tenths);
}

void CsvRecorder::waveform(const WaveformSample& sample)
{
    setTime(sample.timeMs);
    appendNumberRow(waveformFragments(), sample.tenths, true);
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
    appendTextRow(fragments()[readoutIndex(readout)].readout.view().chopped(1), text);
}

void CsvRecorder::finish(std::int64_t timeMs)
{
    if (!pendingText_)
        return;
    const Readout readout = *std::exchange(pendingText_, std::nullopt);
    setTime(timeMs);
    appendTextRow(fragments()[readoutIndex(readout)].readout.view().chopped(1), pending_);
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
