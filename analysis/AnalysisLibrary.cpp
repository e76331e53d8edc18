// The analysis library's sources are listed in its CMakeLists.txt; this file
// only keeps the library non-empty while it grows.
