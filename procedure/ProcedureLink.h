#pragma once
// What the procedure runner needs of the board session: a way to send a
// command and to set a marker, both recorded in the capture as they happen.
// The session (app/) adapts itself to this; tests give a fake.

#include <QString>

#include <string_view>

namespace procedure {

class ProcedureLink {
public:
    virtual ~ProcedureLink() = default;
    // Sends a command's bytes; false when no port took them.
    virtual bool sendCommand(std::string_view text) = 0;
    // Sets a marker now, with a short text.
    virtual void setMarker(const QString& text) = 0;
};

} // namespace procedure
