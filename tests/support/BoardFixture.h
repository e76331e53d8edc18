#pragma once
// The program as main() puts it together (app/Program.h): the main window,
// the board session that owns the serial link, the Trends and the
// procedures, on a backend and port map of the test's choosing. FakeBoard puts it on fake devices /fake/COM1..8, of which
// the test says which are present. The system's own serial ports are the
// test's too (none unless it lists some), never this machine's.

#include "app/BoardSession.h"
#include "app/Program.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/FakeSystemPorts.h"
#include "tests/support/PortMaps.h"
#include "ui/Form1.h"

#include <initializer_list>
#include <memory>

struct Board {
    Board(std::unique_ptr<SerialBackend> backend, PortMap ports, const FakeSystemPorts& systemPorts = {})
        : systemPortList(systemPorts.ports())
        , window(std::make_unique<Form1>())
        , program(std::make_unique<Program>(*window, std::move(backend), std::move(ports),
                                            std::make_unique<FakeSystemPorts>(systemPorts)))
        , session(&program->session())
        , trends(program->trends())
    {
    }
    virtual ~Board() = default;

    SerialPort& port() { return session->port(); }
    PortConnection& connection() { return session->connection(); }

    // The system's ports as the session sees them; a test may change them.
    std::shared_ptr<QList<SystemPortInfo>> systemPortList;
    // Destroyed in reverse: the program, which refers to the window, then the window.
    std::unique_ptr<Form1> window;
    std::unique_ptr<Program> program;
    BoardSession* session;
    TrendsControl* trends; // View > Trends… and the reviews
};

struct FakeBoard : FakeDevices, Board {
    explicit FakeBoard(std::initializer_list<int> presentPorts = {1})
        : FakeDevices(presentPorts)
        , Board(std::move(owned), fakePorts())
    {
    }
};
