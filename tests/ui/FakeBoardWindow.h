#pragma once
// A main window on fake serial devices: TALVO_COM1..8 name /fake/COM1..8,
// and the test decides which of them are present, absent or busy.

#include "tests/support/FakeSerialBackend.h"
#include "ui/Form1.h"

#include <QtGlobal>

#include <initializer_list>
#include <memory>

inline QString fakeDevice(int port)
{
    return QStringLiteral("/fake/COM%1").arg(port);
}

struct FakeBoardWindow {
    explicit FakeBoardWindow(std::initializer_list<int> presentPorts = {1})
    {
        for (int k = 1; k <= kPortCount; ++k)
            qputenv(QByteArray("TALVO_COM" + QByteArray::number(k)).constData(), fakeDevice(k).toLocal8Bit());
        auto backend = std::make_unique<FakeSerialBackend>();
        fake = backend.get();
        for (int k : presentPorts)
            fake->setDevice(fakeDevice(k), FakeSerialBackend::Device::Present);
        window = std::make_unique<Form1>(std::move(backend));
    }

    FakeSerialBackend* fake = nullptr;
    std::unique_ptr<Form1> window;
};
