/*
 * Converts UTF-8 text to board character codes. ASCII bytes pass through unchanged, and the euro
 * sign's three-byte sequence becomes code 0x80. Any other non-ASCII byte makes the whole
 * conversion return nullopt, and empty input gives empty codes.
 */
#include "board_sim/BoardText.h"

namespace boardsim {

namespace {

constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";
constexpr char kEuroCode = static_cast<char>(0x80);

} // namespace

std::optional<std::string> boardCodesFromUtf8(std::string_view utf8)
{
    std::string codes;
    while (!utf8.empty()) {
        if (utf8.starts_with(kEuroUtf8)) {
            codes += kEuroCode;
            utf8.remove_prefix(kEuroUtf8.size());
        } else if (static_cast<unsigned char>(utf8.front()) < 0x80) {
            codes += utf8.front();
            utf8.remove_prefix(1);
        } else {
            return std::nullopt;
        }
    }
    return codes;
}

} // namespace boardsim
