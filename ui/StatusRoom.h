#pragma once
// How the status bar's labels share its width when not all fit: every label
// gets what it needs up to a common cap, the cap as high as the room allows,
// so short texts stay whole and long ones are shortened alike; none gets less
// than `minimum`. When everything fits, each gets what it needs.

#include <vector>

std::vector<int> shareRoom(int room, const std::vector<int>& needs, int minimum);
