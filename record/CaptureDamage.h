#pragma once
// Where the good part of a damaged capture ends. A reader notices damage
// only where the structure breaks, which can be a record or two after the
// damage began: bytes read out of step can pass for a record whose time is
// any of the 2^32 milliseconds ahead (on average 25 days). So, in a capture
// that breaks, a jump forward of more than an hour that only a few records
// follow before the break counts as the damage's start; a long pause that
// many good records follow (the board unplugged a while) is kept.

#include "record/CaptureReader.h"

#include <QIODevice>

#include <cstdint>
#include <optional>

struct CaptureDamage {
    qint64 goodEnd = 0; // the byte where the good records end
    CaptureProblem problem; // where the damage is and why: for the report and the operator
};

// Scans the capture `in` (open, at its start) record by record without
// decoding them. Nothing for an undamaged capture, or one whose start is not
// a capture at all.
std::optional<CaptureDamage> findCaptureDamage(QIODevice& in);

// The first `limit` bytes of `inner`, read in turn: the good part of a
// damaged capture for its reader, without copying it.
class BoundedDevice final : public QIODevice {
public:
    BoundedDevice(QIODevice& inner, qint64 limit);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& inner_;
    qint64 left_ = 0;
};
