#pragma once
// Simulated time: how far into its run the board is. In paced mode it follows
// the wall clock; in fast mode it runs ahead as fast as the reader takes bytes.

#include <chrono>

namespace boardsim {

using SimTime = std::chrono::microseconds;

} // namespace boardsim
