#pragma once
// The nth smallest of many values, as std::nth_element finds it, in passes
// that each pass a checkpoint (analysis/WorkCheckpoint.h): a median or a
// quartile over days of waveform samples takes long enough that a
// cancelled measurement must not wait for it to end.

#include <cstddef>
#include <vector>

namespace analysis {

// Puts the `nth` smallest of `values` at `nth`, those before it no larger
// and those after it no smaller (`nth` < values.size()).
void selectNth(std::vector<double>& values, std::size_t nth);

} // namespace analysis
