#pragma once
// A marker as the operator enters it: its optional short text and its time
// on the readings' clock.

#include <QString>

#include <cstdint>

struct MarkerEntry {
    QString text;
    std::int64_t timeMs = 0; // source time
};
