// libFuzzer target: arbitrary bytes through the decoder, as they would come
// off a miswired or garbled line.
//
// Besides crashes and undefined behaviour (the build adds the sanitizers) it
// checks what a window relies on:
//   - bytes fed one at a time and in one piece decode the same way;
//   - the Status and Error texts never hold more characters than bytes came
//     in, nor more than Decoder::kKeptTextChars, however long the input (they
//     are the only thing the decoder keeps that could grow);
//   - every number shown is a value the wire can carry (0..1024), every
//     chart sample lies on the chart's scale (0..102).

#include "protocol/ReadoutTable.h"
#include "protocol/WireFormat.h"
#include "telemetry/Decoder.h"

#include <QLocale>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_decoder: %s\n", what);
    std::abort();
}

bool isTextReadout(Readout r)
{
    return r == Readout::Status || r == Readout::Error;
}

// Checks every readout as it is shown and remembers what was shown last.
// Status and Error are only measured, not copied: copying a growing text on
// every byte would make long inputs quadratic.
class CheckingSink final : public ReadingConsumer {
public:
    explicit CheckingSink(std::size_t inputSize)
        : inputSize_(inputSize)
    {
    }

    void reading(const Reading& r) override
    {
        const bool tenths = readoutInfo(r.readout).scale == ReadoutScale::Tenths;
        show(r.readout, tenths ? Decoder::tenthsText(r.value, u'.') : QString::number(r.value));
    }
    void textChanged(Readout readout, const QString& text, std::int64_t) override { show(readout, text); }

    void show(Readout readout, const QString& text)
    {
        const auto i = static_cast<std::size_t>(readout);
        if (isTextReadout(readout)) {
            if (static_cast<std::size_t>(text.size()) > inputSize_)
                fail("a Status or Error text is longer than the input");
            if (text.size() > Decoder::kKeptTextChars)
                fail("a Status or Error text is kept beyond its bound");
            shownSize_[i] = text.size();
        } else {
            if (!isWireNumber(text))
                fail("a number readout shows something the wire cannot carry");
            shown_[i] = text;
        }
        ++updates_[i];
    }

    void waveform(const WaveformSample& sample) override
    {
        if (sample.tenths < 0 || sample.tenths > wire::kMaxValue)
            fail("a waveform sample is off the wire's scale");
        samples_.push_back(sample.tenths);
    }

    bool sameAs(const CheckingSink& other) const
    {
        return shown_ == other.shown_ && shownSize_ == other.shownSize_ && updates_ == other.updates_
            && samples_ == other.samples_;
    }
    qsizetype shownSize(Readout r) const { return shownSize_[static_cast<std::size_t>(r)]; }

private:
    // "0".."1024", or tenths "0".."102.4" with the C locale's point.
    static bool isWireNumber(const QString& text)
    {
        QString digits = text;
        digits.remove(QChar(u'.'));
        bool ok = false;
        const int value = digits.toInt(&ok);
        return ok && value >= 0 && value <= wire::kMaxValue && text.size() <= 5;
    }

    std::size_t inputSize_;
    std::array<QString, kReadoutCount> shown_{};
    std::array<qsizetype, kReadoutCount> shownSize_{};
    std::array<int, kReadoutCount> updates_{};
    std::vector<int> samples_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    CheckingSink whole(size);
    Decoder inOnePiece(whole);
    inOnePiece.feed(bytes);

    CheckingSink single(size);
    Decoder byteByByte(single);
    for (std::size_t i = 0; i < size; ++i)
        byteByByte.feed(data[i]);

    if (static_cast<std::size_t>(inOnePiece.statusText().size() + inOnePiece.errorText().size()) > size)
        fail("the Status and Error texts hold more characters than bytes came in");
    if (inOnePiece.statusText().size() > Decoder::kKeptTextChars
        || inOnePiece.errorText().size() > Decoder::kKeptTextChars)
        fail("a Status or Error text is kept beyond its bound");
    if (inOnePiece.statusCharsDropped() != byteByByte.statusCharsDropped()
        || inOnePiece.errorCharsDropped() != byteByByte.errorCharsDropped())
        fail("feeding in one piece and byte by byte count different dropped characters");
    if (!whole.sameAs(single) || inOnePiece.statusText() != byteByByte.statusText()
        || inOnePiece.errorText() != byteByByte.errorText())
        fail("feeding in one piece and byte by byte disagree");
    if (whole.shownSize(Readout::Status) != inOnePiece.statusText().size()
        || whole.shownSize(Readout::Error) != inOnePiece.errorText().size())
        fail("the decoder's texts differ from what it last showed");

    const DecoderState& a = inOnePiece.state();
    const DecoderState& b = byteByByte.state();
    if (a.CurrentChannel != b.CurrentChannel || a.CurrentChannel >= wire::kChannelCount
        || a.HighPart128 != b.HighPart128 || a.HighPart256 != b.HighPart256 || a.HighPart512 != b.HighPart512)
        fail("the decoder's state differs between the two feeds");
    return 0;
}
