#pragma once
// Who and what a qualification is about: the board, the operator and the
// reference gas. Plain text fields, as typed; empty when not given.

#include <string>

namespace procedure {

struct BoardIdentity {
    std::string serialNumber;
    std::string firmware;
    std::string hardwareRevision;
    std::string operatorName;
    std::string gasConcentration; // as on the cylinder, e.g. "5.00 % CO2 in N2"
    std::string gasCertificate;

    friend bool operator==(const BoardIdentity&, const BoardIdentity&) = default;
};

} // namespace procedure
