#pragma once
// Where a replay is, as its controls show it.

#include <QtGlobal>

struct ReplayState {
    qint64 positionMs = 0;
    qint64 lengthMs = -1; // -1: not known yet
    bool paused = false;
    bool seeking = false;
    qint64 seekTargetMs = 0;
    bool finished = false;
};
