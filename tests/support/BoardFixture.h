#pragma once
// The program as main() puts it together: the main window and the board
// session that owns the serial link, on a backend and port map of the
// test's choosing. FakeBoard puts it on fake devices /fake/COM1..8, of which
// the test says which are present. The system's own serial ports are the
// test's too (none unless it lists some), never this machine's.

#include "app/BoardSession.h"
#include "app/SessionWindow.h"
#include "tests/support/FakeSerialBackend.h"
#include "tests/support/FakeSystemPorts.h"
#include "tests/support/PortMaps.h"
#include "ui/Form1.h"

#include <initializer_list>
#include <memory>

struct Board {
    Board(std::unique_ptr<SerialBackend> backend, PortMap ports, const FakeSystemPorts& systemPorts = {})
        : systemPortList(systemPorts.ports())
        , window(std::make_unique<Form1>())
    {
        session = std::make_unique<BoardSession>(*window, std::move(backend), std::move(ports),
                                                 std::make_unique<FakeSystemPorts>(systemPorts));
        shown = std::make_unique<SessionWindow>(*session, *window);
    }
    virtual ~Board() = default;

    SerialPort& port() { return session->port(); }
    PortConnection& connection() { return session->connection(); }

    // The system's ports as the session sees them; a test may change them.
    std::shared_ptr<QList<SystemPortInfo>> systemPortList;
    // Destroyed in reverse: the wiring, then the session, which refers to the window.
    std::unique_ptr<Form1> window;
    std::unique_ptr<BoardSession> session;
    std::unique_ptr<SessionWindow> shown;
};

// The fake devices, made before the board that takes them.
struct FakeDevices {
    explicit FakeDevices(std::initializer_list<int> presentPorts)
        : owned(std::make_unique<FakeSerialBackend>())
        , fake(owned.get())
    {
        for (int k : presentPorts)
            fake->setDevice(fakeDevice(k), FakeSerialBackend::Device::Present);
    }
    std::unique_ptr<FakeSerialBackend> owned; // empty once the board has it
    FakeSerialBackend* fake;
};

struct FakeBoard : FakeDevices, Board {
    explicit FakeBoard(std::initializer_list<int> presentPorts = {1})
        : FakeDevices(presentPorts)
        , Board(std::move(owned), fakePorts())
    {
    }
};
