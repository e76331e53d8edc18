#pragma once
// Numbers in the words that say why a result cannot be given.

#include <cstdio>
#include <string>

namespace analysis {

inline std::string fixedText(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace analysis
