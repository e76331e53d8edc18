#pragma once
// Line settings written as text, "baud,parity,data bits,stop bits", for
// example "9600,n,8,1".

#include <QString>

struct LineSettings {
    enum class Parity {
        None,
        Even,
        Odd,
        Mark,
        Space
    };
    enum class StopBits {
        One,
        OneAndHalf,
        Two
    };

    int baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;

    // Parses the text form; throws SerialError naming what is wrong.
    static LineSettings parse(const QString& text);
};

inline const QString kBoardSettings = QStringLiteral("9600,n,8,1");
