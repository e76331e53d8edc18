// The simulator's command parser: byte streams as the program may send them,
// in any split across reads, and the lines the simulator prints for them.

#include "board_sim/CommandParser.h"

#include <QList>
#include <QTest>

using boardsim::CommandParser;
using boardsim::ParsedItem;

// Two table-driven checks on CommandParser: the lines that describe() gives for every item parsed
// from chunked input, and the action and amount that a single command carries.
class TestSimCommands : public QObject {
    Q_OBJECT

private slots:
    void printsWhatArrives_data();
    void printsWhatArrives();
    void commandsCarryWhatTheBoardActsOn_data();
    void commandsCarryWhatTheBoardActsOn();
};

void TestSimCommands::printsWhatArrives_data()
{
    // The chunks are fed in order to one parser. The lines are the expected describe() output for
    // all of them, and pending holds the bytes still buffered at the end.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("pending");

    using Chunks = QList<QByteArray>;
    // Z and 5 are whole commands in one byte, so each prints as soon as it arrives.
    QTest::newRow("zero calibration") << Chunks{"Z"} << QStringList{"command: Z (zero calibration)"} << QByteArray();
    QTest::newRow("5 % calibration") << Chunks{"5"} << QStringList{"command: 5 (5 % calibration)"} << QByteArray();
    // Several two-byte commands in one chunk give one line each, in the order they arrived.
    QTest::newRow("flow buttons") << Chunks{"F0F1F2"}
                                  << QStringList{"command: F0 (flow 60 ml/min)", "command: F1 (flow 100 ml/min)",
                                                 "command: F2 (flow 150 ml/min)"}
                                  << QByteArray();
    QTest::newRow("waveform rates") << Chunks{"S0S1"}
                                    << QStringList{"command: S0 (waveform 50 Hz)", "command: S1 (waveform 25 Hz)"}
                                    << QByteArray();
    // Lower-case letters are the start-up forms. t7 is accepted and described even though the
    // board shows nothing for it.
    QTest::newRow("start-up sequence") << Chunks{"s0f1t7"}
                                       << QStringList{"command: s0 (start-up waveform 50 Hz)",
                                                      "command: f1 (start-up flow 100 ml/min)",
                                                      "command: t7 (start-up t7, no visible effect)"}
                                       << QByteArray();
    // The digit times ten gives the percent, so n8 gives 80 %. n takes 0 and 8 here, and o takes 2
    // and 9, while n9 and o1 are refused below.
    QTest::newRow("compensation limits") << Chunks{"n0n8o2o9"}
                                         << QStringList{"command: n0 (N2O compensation 0 %)",
                                                        "command: n8 (N2O compensation 80 %)",
                                                        "command: o2 (O2 compensation 20 %)",
                                                        "command: o9 (O2 compensation 90 %)"}
                                         << QByteArray();
    // The parser holds "F" across feed() calls until the "2" that completes it arrives.
    QTest::newRow("split inside a command")
        << Chunks{"F", "2"} << QStringList{"command: F2 (flow 150 ml/min)"} << QByteArray();
    // Splits fall inside and between commands, and an empty chunk yields nothing and leaves the
    // buffered "n" alone.
    QTest::newRow("split every which way")
        << Chunks{"s", "0f", "1t", "7Z", "", "n", "3"}
        << QStringList{"command: s0 (start-up waveform 50 Hz)", "command: f1 (start-up flow 100 ml/min)",
                       "command: t7 (start-up t7, no visible effect)", "command: Z (zero calibration)",
                       "command: n3 (N2O compensation 30 %)"}
        << QByteArray();
    // A lone start byte at the end prints nothing and stays in pending().
    QTest::newRow("unfinished command waits")
        << Chunks{"ZF"} << QStringList{"command: Z (zero calibration)"} << QByteArray("F");
    // Bytes that start no command are reported one at a time. A printable byte also shows its
    // character in quotes, as with 'A', while CR, LF and 0xff show only hex.
    QTest::newRow("unknown bytes between commands")
        << Chunks{"AZ\r\n\xff"}
        << QStringList{"unknown byte 0x41 'A'", "command: Z (zero calibration)", "unknown byte 0x0d",
                       "unknown byte 0x0a", "unknown byte 0xff"}
        << QByteArray();
    // When the second byte makes no command, the pair is reported as one unknown command. A
    // non-printable second byte is shown escaped, as \x01. t1 is refused here, while t7 above is
    // accepted.
    QTest::newRow("second character that makes no command")
        << Chunks{"F7", "t1", "nx", "n9", "o1", "S\x01"}
        << QStringList{"unknown command \"F7\"", "unknown command \"t1\"", "unknown command \"nx\"",
                       "unknown command \"n9\"", "unknown command \"o1\"", "unknown command \"S\\x01\""}
        << QByteArray();
    // The first character sets the length, so a command start as the second
    // character is swallowed, as on the board.
    QTest::newRow("command start as second character")
        << Chunks{"FZF1"} << QStringList{"unknown command \"FZ\"", "command: F1 (flow 100 ml/min)"} << QByteArray();
}

// Each chunk goes to the same parser, so state carries across chunks as it would across serial
// reads.
void TestSimCommands::printsWhatArrives()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, pending);

    CommandParser parser;
    QStringList printed;
    for (const QByteArray& chunk : chunks) {
        // The size is passed explicitly, so bytes such as 0xff go to the parser exactly as they
        // are held in the chunk.
        for (const ParsedItem& item : parser.feed(std::string_view(chunk.constData(), chunk.size())))
            printed << QString::fromStdString(boardsim::describe(item));
    }
    QCOMPARE(printed, lines);
    // Checks that an unfinished command is still waiting after the last chunk, and that nothing is
    // left after a complete one.
    QCOMPARE(QByteArray::fromStdString(parser.pending()), pending);
}

// The action is stored as int for the test columns. The amount is ml/min for flow, Hz for waveform
// rate, percent for compensation and 0 for the calibrations.
void TestSimCommands::commandsCarryWhatTheBoardActsOn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("amount");

    using boardsim::CommandAction;
    QTest::newRow("F0") << QByteArray("F0") << int(CommandAction::SetFlow) << 60;
    QTest::newRow("F1") << QByteArray("F1") << int(CommandAction::SetFlow) << 100;
    QTest::newRow("F2") << QByteArray("F2") << int(CommandAction::SetFlow) << 150;
    // The lower-case start-up forms map to the same actions and amounts as the upper-case F and S.
    QTest::newRow("f1") << QByteArray("f1") << int(CommandAction::SetFlow) << 100;
    QTest::newRow("S0") << QByteArray("S0") << int(CommandAction::SetWaveformRate) << 50;
    QTest::newRow("S1") << QByteArray("S1") << int(CommandAction::SetWaveformRate) << 25;
    QTest::newRow("s0") << QByteArray("s0") << int(CommandAction::SetWaveformRate) << 50;
    QTest::newRow("Z") << QByteArray("Z") << int(CommandAction::ZeroCalibration) << 0;
    QTest::newRow("5") << QByteArray("5") << int(CommandAction::FivePercentCalibration) << 0;
    QTest::newRow("o5") << QByteArray("o5") << int(CommandAction::O2Compensation) << 50;
}

void TestSimCommands::commandsCarryWhatTheBoardActsOn()
{
    QFETCH(QByteArray, text);
    QFETCH(int, action);
    QFETCH(int, amount);

    CommandParser parser;
    // The whole text goes in one call, so exactly one item is expected.
    const auto items = parser.feed(text.toStdString());
    QCOMPARE(items.size(), std::size_t(1));
    // Items are variants. get_if gives null when the item is not a Command, for example an unknown
    // byte, and then the QVERIFY fails.
    const auto* command = std::get_if<boardsim::Command>(&items.front());
    QVERIFY(command);
    // The command keeps its raw text as well as the decoded action.
    QCOMPARE(QByteArray::fromStdString(command->text), text);
    QCOMPARE(int(command->action), action);
    QCOMPARE(command->amount, amount);
}

QTEST_GUILESS_MAIN(TestSimCommands)
#include "test_sim_commands.moc"
