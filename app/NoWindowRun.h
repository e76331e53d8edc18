#pragma once
// talvo_to_pc --no-window: the board session without a window or display,
// for unattended recording on a computer with no screen. It opens the port
// (--port, or the probe), sets up the board once, reopens a pulled device,
// records with --record exactly as the window does, and tells on stderr, one
// line each, when a port opens, is lost, reopens or fails. SIGTERM, SIGINT
// and SIGHUP end it in order: the recording complete, the port released,
// exit status 0.

#include "app/CommandLine.h"

#include <QTextStream>

// Received bytes are read when this many have come, or this long after the
// last read, whichever is first.
inline constexpr int kNoWindowReadBatchBytes = 255;
inline constexpr int kNoWindowReadBatchMs = 250;

int runWithoutWindow(int argc, char** argv, const CommandLine& commandLine, QTextStream& err);
