#pragma once
// Making a file's written data durable: what survives a power cut.

#include <QString>

// Asks the system to put the data written to the open file `handle` on the
// disk. Returns an empty text, or why it failed. A file that cannot be
// synced (a device, a read-only file system) counts as synced.
QString syncFileData(int handle);
