#pragma once
// A board session in front of a FakeBoardView instead of the main window, on
// a backend and port map of the test's choosing: the session's logic tested
// through its view interface, with no window built. The system's serial
// ports are the test's too (none unless it lists some).

#include "app/BoardSession.h"
#include "tests/support/FakeBoardView.h"
#include "tests/support/FakeDevices.h"
#include "tests/support/FakeSystemPorts.h"
#include "tests/support/PortMaps.h"

#include <initializer_list>
#include <memory>

struct ViewedSession {
    ViewedSession(std::unique_ptr<SerialBackend> backend, PortMap ports, const FakeSystemPorts& systemPorts = {})
        : systemPortList(systemPorts.ports())
        , session(view, std::move(backend), std::move(ports), std::make_unique<FakeSystemPorts>(systemPorts))
    {
    }

    // The window's load sequence: the probe, then the board's set-up.
    void load()
    {
        session.openFirstPort();
        session.finishLoad();
    }
    SerialPort& port() { return session.port(); }
    PortConnection& connection() { return session.connection(); }

    // The system's ports as the session sees them; a test may change them.
    std::shared_ptr<QList<SystemPortInfo>> systemPortList;
    FakeBoardView view; // made before the session that shows on it
    BoardSession session;
};

// On fake devices /fake/COM1..8, of which the test says which are present.
struct FakeViewedSession : FakeDevices, ViewedSession {
    explicit FakeViewedSession(std::initializer_list<int> presentPorts = {1}, const FakeSystemPorts& systemPorts = {})
        : FakeDevices(presentPorts)
        , ViewedSession(std::move(owned), fakePorts(), systemPorts)
    {
    }
};
