/*
 * Searches for the highest common cap at which the capped needs still total no more than room.
 * Each need is then cut to that cap, but never below min(need, minimum).
 */
#include "ui/StatusRoom.h"

#include <algorithm>
#include <numeric>

namespace {

std::vector<int> capped(const std::vector<int>& needs, int cap, int minimum)
{
    std::vector<int> given;
    given.reserve(needs.size());
    for (const int need : needs)
        given.push_back(std::max(std::min(need, minimum), std::min(need, cap)));
    return given;
}

int total(const std::vector<int>& widths)
{
    return std::accumulate(widths.begin(), widths.end(), 0);
}

} // namespace

std::vector<int> shareRoom(int room, const std::vector<int>& needs, int minimum)
{
    if (needs.empty())
        return {};
    // The highest cap whose widths still fit (or the lowest there is).
    int low = 0;
    int high = *std::max_element(needs.begin(), needs.end());
    while (low < high) {
        // Rounding up means low = cap always narrows the search.
        const int cap = low + (high - low + 1) / 2;
        if (total(capped(needs, cap, minimum)) <= room)
            low = cap;
        else
            high = cap - 1;
    }
    return capped(needs, std::max(low, minimum), minimum);
}
