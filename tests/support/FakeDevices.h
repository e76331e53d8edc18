#pragma once
// Fake serial devices /fake/COM1..8 (tests/support/PortMaps.h), of which the
// test says which are present.

#include "tests/support/FakeSerialBackend.h"
#include "tests/support/PortMaps.h"

#include <initializer_list>
#include <memory>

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
