#pragma once
// The bytes the program sends the board once per run, when the first port
// opens: rate 50 Hz, flow 100, t7, N2O 0 %, O2 20 %, each command as it goes
// out, in this order. Spelled here once for every test that checks them.

#include <QByteArray>

inline const QByteArray kStartUpBytes = QByteArrayLiteral("s0f1t7n0o2");
