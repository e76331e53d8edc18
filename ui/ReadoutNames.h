#pragma once
// The control on the main window that shows each readout, as the readout
// table names it.

#include "protocol/ReadoutTable.h"

#include <string_view>

constexpr std::string_view readoutName(Readout r)
{
    return readoutInfo(r).control;
}
