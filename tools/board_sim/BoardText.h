#pragma once
// The board's texts use one byte per character: ASCII 0..127, and 128 for the
// euro sign (as in Windows-1252). This converts from UTF-8,
// which is what the command line uses.

#include <optional>
#include <string>
#include <string_view>

namespace boardsim {

// Board character codes for a UTF-8 text, or nothing if it holds a character
// the board cannot send.
std::optional<std::string> boardCodesFromUtf8(std::string_view utf8);

} // namespace boardsim
