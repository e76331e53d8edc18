// The demo command on a machine with no display: scripts/run-demo.sh starts a
// virtual X server of its own, the simulator and the program, says how to take
// a screenshot and how to stop, shows the window there, and Ctrl+C (SIGINT to
// the script's process group, as a terminal sends it) ends all three. The programs come from this build
// (TALVO_RUN_BIN), so nothing is built twice.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The children of a process, by their command name, read from /proc.
std::map<QString, pid_t> childrenOf(pid_t parent)
{
    std::map<QString, pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ...": the name may hold spaces, so split at the last ')'.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toInt() == parent)
            found[QString::fromLatin1(line.mid(open + 1, close - open - 1))] = pid;
    }
    return found;
}

bool alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // A zombie has ended; only its parent has not collected it yet.
    return close >= 0 && line.size() > close + 2 && line[close + 2] != 'Z';
}

bool xServerLetsIn(const QByteArray& display)
{
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const bool in = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return in;
}

// Whether the X server on display shows a mapped top-level window of pid.
bool windowShownBy(const QByteArray& display, pid_t pid)
{
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    bool shown = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
        const xcb_atom_t pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (tree && pidAtom != XCB_ATOM_NONE) {
            const xcb_window_t* windows = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
                xcb_get_window_attributes_reply_t* attributes
                    = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windows[i]), nullptr);
                const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(attributes);
                if (!mapped)
                    continue;
                xcb_get_property_reply_t* property = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, windows[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                shown = property && xcb_get_property_value_length(property) == 4
                    && *static_cast<const unsigned*>(xcb_get_property_value(property)) == unsigned(pid);
                std::free(property);
            }
        }
        std::free(tree);
    }
    xcb_disconnect(c);
    return shown;
}

// The script and whatever it started, ended by their pids if the test stops early.
struct Demo {
    QProcess script;
    QByteArray said;
    std::map<QString, pid_t> started;
    ~Demo()
    {
        for (const auto& [name, pid] : started) {
            if (alive(pid))
                ::kill(pid, SIGKILL);
        }
        if (script.state() != QProcess::NotRunning) {
            script.kill();
            script.waitForFinished(10000);
        }
    }
    QByteArray read()
    {
        said += script.readAll();
        return said;
    }
};

} // namespace

class TestRunDemo : public QObject {
    Q_OBJECT
private slots:
    void withoutDisplayRunsOnItsOwnXServer();
};

void TestRunDemo::withoutDisplayRunsOnItsOwnXServer()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TALVO_RUN_BIN"), QStringLiteral(TALVO_BUILD_DIR));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));

    Demo demo;
    demo.script.setProcessEnvironment(env);
    demo.script.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own, as a terminal gives the command it runs.
    demo.script.setChildProcessModifier([] { ::setpgid(0, 0); });
    demo.script.start(QStringLiteral("bash"), {QStringLiteral(TALVO_SOURCE_DIR "/scripts/run-demo.sh")});
    QVERIFY(demo.script.waitForStarted(20000));
    const pid_t scriptPid = static_cast<pid_t>(demo.script.processId());

    // Two lines: how to take a screenshot, how to stop.
    const QRegularExpression screenshot(
        QStringLiteral("(XAUTHORITY=(\\S+) import -window root -display (:\\d+) \\S+\\.png)\n"));
    QTRY_VERIFY_WITH_TIMEOUT(screenshot.match(QString::fromUtf8(demo.read())).hasMatch()
                                 || demo.script.state() == QProcess::NotRunning,
                             60000);
    const QRegularExpressionMatch match = screenshot.match(QString::fromUtf8(demo.read()));
    QVERIFY2(match.hasMatch(), demo.said.constData());
    QTRY_VERIFY_WITH_TIMEOUT(demo.read().contains("to stop: Ctrl+C"), 30000);
    // The X server lets in only clients with its cookie.
    const QByteArray display = match.captured(3).toLatin1();
    const QByteArray cookieFile = match.captured(2).toLocal8Bit();
    qputenv("XAUTHORITY", cookieFile + ".not-there");
    QVERIFY(!xServerLetsIn(display));
    qputenv("XAUTHORITY", cookieFile);
    QVERIFY(xServerLetsIn(display));

    const QStringList names
        = {QStringLiteral("Xvfb"), QStringLiteral("talvo_board_sim"), QStringLiteral("talvo_to_pc")};
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& [name, pid] : childrenOf(scriptPid))
                demo.started[name] = pid;
            for (const QString& name : names) {
                if (!demo.started.count(name))
                    return false;
            }
            return true;
        }(),
        60000);

    QTRY_VERIFY2_WITH_TIMEOUT(windowShownBy(display, demo.started.at(QStringLiteral("talvo_to_pc"))),
                              demo.read().constData(), 60000);
    QVERIFY(demo.script.state() == QProcess::Running);

    // The screenshot the script suggests works as written.
    QTemporaryDir shots;
    QVERIFY(shots.isValid());
    QProcess import;
    import.setWorkingDirectory(shots.path());
    import.start(QStringLiteral("sh"), {QStringLiteral("-c"), match.captured(1)});
    QVERIFY(import.waitForFinished(60000));
    QCOMPARE(import.exitCode(), 0);
    const QImage shot(shots.filePath(QStringLiteral("shot.png")));
    QCOMPARE(shot.size(), QSize(1280, 1024));

    // Ctrl+C, which a terminal sends to the whole group, ends everything the
    // script started; the program ends in order, before its X server goes.
    QCOMPARE(::kill(-scriptPid, SIGINT), 0);
    QVERIFY(demo.script.waitForFinished(60000));
    QCOMPARE(demo.script.exitCode(), 130);
    const QByteArray said = demo.read();
    QVERIFY2(!said.contains("X11 connection broke") && !said.contains("could not connect"), said.constData());
    for (const QString& name : names)
        QTRY_VERIFY2_WITH_TIMEOUT(!alive(demo.started.at(name)), qPrintable(name + QStringLiteral(" still runs")),
                                  30000);
}

QTEST_GUILESS_MAIN(TestRunDemo)
#include "test_run_demo.moc"
