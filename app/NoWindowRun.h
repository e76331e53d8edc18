#pragma once
// talvo_to_pc --no-window: the board session without a window or display,
// for unattended recording on a computer with no screen. It opens the port
// (--port, or the probe), sets up the board once, reopens a pulled device,
// records with --record exactly as the window does, and tells on stderr, one
// line each, when a port opens, is lost, reopens or fails. SIGTERM, SIGINT
// and SIGHUP end it in order: the recording complete, the port released,
// exit status 0, or kNoWindowRecordingFailed when the recording stopped on an
// error (a full disk, a file removed) before the end: the program keeps
// running after one, as the window does, but its status must not pass it
// for a recording made. Nobody reading its standard error any more (a pipe
// closed) ends nothing: the messages are lost, the recording goes on.

#include "app/CommandLine.h"

#include <QTextStream>

// Received bytes are read when this many have come, or this long after the
// last read, whichever is first.
inline constexpr int kNoWindowReadBatchBytes = 255;
inline constexpr int kNoWindowReadBatchMs = 250;

// The exit status of a run whose recording stopped on an error.
inline constexpr int kNoWindowRecordingFailed = 3;

int runWithoutWindow(int argc, char** argv, const CommandLine& commandLine, QTextStream& err);
