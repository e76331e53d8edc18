// libFuzzer target: arbitrary bytes as a capture file, as one from someone
// else might be. Through the reader and on into the CSV, as an export does.
//
// Besides crashes, undefined behaviour and runaway memory (the build adds
// the sanitizers; scripts/fuzz.sh bounds single allocations), it checks what
// the program relies on:
//   - every record the reader hands out fits the format's bounds and the
//     input, and times never run backwards;
//   - reading ends either cleanly at the end of the input or with a problem
//     whose offset lies inside the input;
//   - the CSV grows with what was read, never more than a bounded amount
//     per input byte.

#include "record/CapturePlayback.h"
#include "record/CaptureReader.h"
#include "record/CsvRecorder.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_capture: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QBuffer input;
    input.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    input.open(QIODevice::ReadOnly);
    CaptureReader reader(input);
    const auto inputSize = static_cast<qint64>(size);

    if (!reader.readHeader()) {
        if (!reader.problem() || reader.problem()->offset < 0 || reader.problem()->offset > inputSize)
            fail("a refused header has no problem inside the input");
        return 0;
    }

    ChunkPipeline pipeline;
    CsvRecorder rows(reader.header().startWallMs);
    pipeline.addReadingConsumer(rows);
    capture::Record record;
    std::int64_t lastTime = 0;
    qint64 recordBytes = 0;
    qint64 csvBytes = 0;
    while (reader.next(record)) {
        if (record.bytes.size() < 1 || record.bytes.size() > capture::kMaxRecordBytes)
            fail("a record's length is outside the format's bounds");
        if (record.timeMs < lastTime)
            fail("a record goes back in time");
        if (record.direction != capture::Direction::In && record.direction != capture::Direction::Out)
            fail("a record has an unknown direction");
        lastTime = record.timeMs;
        recordBytes += capture::kRecordHeadBytes + record.bytes.size();
        if (recordBytes > inputSize)
            fail("the records hold more bytes than the input");
        playRecord(pipeline, record);
        csvBytes += rows.out().size();
        rows.out().clear();
    }
    pipeline.finish(lastTime);
    rows.finish(lastTime);
    csvBytes += rows.out().size();

    if (reader.problem()) {
        if (reader.problem()->offset < 0 || reader.problem()->offset > inputSize || reader.problem()->reason.isEmpty())
            fail("a problem lies outside the input or has no reason");
    } else if (reader.offset() != inputSize) {
        fail("reading ended cleanly before the end of the input");
    }
    // At most one row per input byte (a value, or a text ended by a header),
    // each under 80 bytes before its text; a text or a command costs at most
    // six bytes per input byte (three of UTF-8, doubled by quoting).
    if (csvBytes > 86 * inputSize + 4096)
        fail("the CSV grows out of proportion to the input");
    return 0;
}
