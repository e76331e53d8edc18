#pragma once
// The ports as the user set them up: port k is the device named by the
// environment variable TALVO_COMk when it is set (an empty value means that
// port has no device), otherwise the system's usual name for it. A port set
// by its variable is marked as the user's (PortMap::isSystemDefault is false),
// so the probe tries it even where the system lists no port of that name.

#include "link/PortMap.h"

PortMap portMapFromEnvironment();
