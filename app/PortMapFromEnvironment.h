#pragma once
// The ports as the user set them up: port k is the device named by the
// environment variable TALVO_COMk when it is set (an empty value means that
// port has no device), otherwise the system's usual name for it.

#include "link/PortMap.h"

PortMap portMapFromEnvironment();
