#pragma once

#include "link/SystemPorts.h"

// The system's serial ports as Qt finds them. On Linux Qt lists a
// /dev/ttyS<n> only when a UART answers behind it.
class QtSystemPorts final : public SystemPorts {
public:
    QList<SystemPortInfo> list() const override;
};
