#pragma once
// The simulator writes its stream with the program's own wire encoder.

#include "protocol/WireEncoder.h"

namespace boardsim {

using Bytes = wire::Bytes;
using EncodeResult = wire::EncodeResult;
using StreamEncoder = wire::Encoder;

} // namespace boardsim
