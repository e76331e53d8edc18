// The File menu's dialogs and what the program remembers: where the dialogs
// start (the folder used last, else the documents folder, else home; never the
// current folder), what the recording dialog says it writes, Open Recording
// Folder, and the settings: one file of the program's own, nothing in Qt's
// shared QtProject.conf, whichever of the main window's or the Trends
// window's dialogs was used. HOME and XDG_CONFIG_HOME are the test's own,
// set before the application object exists.

#include "analysis/ReadingHistory.h"
#include "app/ProgramNames.h"
#include "ui/DialogFolders.h"
#include "ui/RecordingMenu.h"
#include "ui/TrendsWindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

QTemporaryDir* sandbox = nullptr;

QString configFolder()
{
    return sandbox->filePath(QStringLiteral("config"));
}

// A home folder of its own for one case; HOME names it while it lives.
struct Home {
    QTemporaryDir dir{sandbox->filePath(QStringLiteral("home-XXXXXX"))};
    Home() { qputenv("HOME", dir.path().toLocal8Bit()); }
    ~Home() { QFile::remove(QDir(configFolder()).filePath(QStringLiteral("user-dirs.dirs"))); }
    QString path(const QString& sub = {}) const { return sub.isEmpty() ? dir.path() : dir.filePath(sub); }
    void makeFolder(const QString& sub) const { QVERIFY(QDir(dir.path()).mkpath(sub)); }
    // The user's folder settings (xdg-user-dirs) name the documents folder.
    void nameDocuments(const QString& sub) const
    {
        QFile dirs(QDir(configFolder()).filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + sub.toUtf8() + "\"\n");
    }
};

// Runs `act` on the file dialog once it is open, then closes it as `act` left it.
void onDialog(const std::function<void(QFileDialog&)>& act)
{
    // Owned by the application, so it is freed even if no dialog ever opens.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

// Types a name into the dialog's file name box, as the operator does.
// (QFileDialog::selectFile leaves the box alone while it has the focus, and
// whether it has it by then depends on how fast the window became active.)
void typeFileName(QFileDialog& dialog, const QString& name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
}

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void startFolder_data();
    void startFolder();
    void recordingDialogNamesBothFilesAndRemembersItsFolder();
    void openRecordingFolderOpensIt();
    void settingsLiveInTheProgramsOwnFile();

public:
    QStringList urlsOpened;
public slots:
    void openUrl(const QUrl& url) { urlsOpened << url.toString(); }
};

void TestFileDialogs::startFolder_data()
{
    QTest::addColumn<QStringList>("folders"); // made under the home folder
    QTest::addColumn<QString>("documentsNamed"); // in user-dirs.dirs; empty for no file
    QTest::addColumn<QString>("remembered"); // under home; empty for none
    QTest::addColumn<QString>("expected"); // under home; empty for home itself

    QTest::newRow("no documents folder") << QStringList{} << QString() << QString() << QString();
    QTest::newRow("documents folder") << QStringList{"Documents"} << QString() << QString() << "Documents";
    QTest::newRow("the user's documents folder")
        << QStringList{"Dokumente", "Documents"} << "Dokumente" << QString() << "Dokumente";
    QTest::newRow("the user's documents folder is gone")
        << QStringList{"Documents"} << "Dokumente" << QString() << QString();
    QTest::newRow("the folder used last") << QStringList{"Documents", "runs/may"} << QString() << "runs/may"
                                          << "runs/may";
    QTest::newRow("the folder used last is gone") << QStringList{"Documents"} << QString() << "runs/may"
                                                  << "Documents";
}

void TestFileDialogs::startFolder()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, documentsNamed);
    QFETCH(QString, remembered);
    QFETCH(QString, expected);
    Home home;
    for (const QString& folder : folders)
        home.makeFolder(folder);
    if (!documentsNamed.isEmpty())
        home.nameDocuments(documentsNamed);
    // Started from somewhere else entirely: that is never the answer.
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QString start = dialogStartFolder(remembered.isEmpty() ? QString() : home.path(remembered));
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(start, home.path(expected));
}

void TestFileDialogs::recordingDialogNamesBothFilesAndRemembersItsFolder()
{
    Home home;
    home.makeFolder(QStringLiteral("Documents"));
    home.makeFolder(QStringLiteral("runs"));
    QMainWindow window;
    QMenu file;
    RecordingMenu menu(file, window);
    QSignalSpy asked(&menu, &RecordingMenu::recordRequested);
    QAction* start = file.findChild<QAction*>(QStringLiteral("menRecordStart"));
    QVERIFY(start);

    // First time: the documents folder; the title names both files.
    QString shownIn, title;
    onDialog([&](QFileDialog& dialog) {
        shownIn = dialog.directory().absolutePath();
        title = dialog.windowTitle();
        // The operator goes to another folder and names the recording there.
        dialog.setDirectory(home.path(QStringLiteral("runs")));
        typeFileName(dialog, QStringLiteral("run1.tcap"));
        static_cast<QDialog&>(dialog).accept(); // as the Save or Open button does
    });
    start->trigger();
    QCOMPARE(shownIn, home.path(QStringLiteral("Documents")));
    QVERIFY2(title.contains(QStringLiteral("NAME.tcap")) && title.contains(QStringLiteral("NAME.csv")),
             qPrintable(title));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0][0].toString(), home.path(QStringLiteral("runs/run1")));

    // Next time, and in the next run of the program: the folder used last.
    QCOMPARE(rememberedDialogFolder(), home.path(QStringLiteral("runs")));
    onDialog([&](QFileDialog& dialog) { shownIn = dialog.directory().absolutePath(); });
    start->trigger();
    QCOMPARE(shownIn, home.path(QStringLiteral("runs")));
    QCOMPARE(asked.size(), 1);
    QSettings().remove(QStringLiteral("dialogs"));
}

void TestFileDialogs::openRecordingFolderOpensIt()
{
    QMainWindow window;
    QMenu file;
    RecordingMenu menu(file, window);
    QAction* open = file.findChild<QAction*>(QStringLiteral("menRecordFolder"));
    QVERIFY(open);
    QVERIFY(!open->isEnabled()); // no recording yet

    QTemporaryDir folder;
    menu.setRecordingFolder(folder.path());
    QVERIFY(open->isEnabled());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    urlsOpened.clear();
    open->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(urlsOpened, QStringList{QUrl::fromLocalFile(folder.path()).toString()});
}

void TestFileDialogs::settingsLiveInTheProgramsOwnFile()
{
    Home home;
    home.makeFolder(QStringLiteral("Documents"));
    // Started from somewhere else: no dialog starts there.
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QMainWindow window;
    QMenu file;
    RecordingMenu menu(file, window);
    ReadingHistory history;
    TrendsWindow trends(history);
    auto* statisticsSave = trends.findChild<QPushButton*>(QStringLiteral("statisticsSave"));
    QVERIFY(statisticsSave);
    statisticsSave->setEnabled(true); // as it is once a range is selected

    // Every file dialog of the program, cancelled: each starts in the documents folder.
    std::vector<std::pair<QString, std::function<void()>>> dialogs;
    for (const char* item : {"menRecordStart", "menReviewOpen", "menReplayOpen", "menSaveChart", "menSaveReport"}) {
        QAction* action = file.findChild<QAction*>(QLatin1String(item));
        QVERIFY2(action, item);
        dialogs.emplace_back(QLatin1String(item), [action] { action->trigger(); });
    }
    QAction* trendsImage = trends.findChild<QAction*>(QStringLiteral("trendSaveImage"));
    QVERIFY(trendsImage);
    dialogs.emplace_back(QStringLiteral("trendSaveImage"), [trendsImage] { trendsImage->trigger(); });
    dialogs.emplace_back(QStringLiteral("statisticsSave"), [statisticsSave] { statisticsSave->click(); });
    for (const auto& [name, open] : dialogs) {
        QString shownIn;
        onDialog([&](QFileDialog& dialog) { shownIn = dialog.directory().absolutePath(); });
        open();
        QVERIFY2(shownIn == home.path(QStringLiteral("Documents")), qPrintable(name + QStringLiteral(": ") + shownIn));
    }
    QVERIFY(QDir::setCurrent(before));

    onDialog([&](QFileDialog& dialog) {
        typeFileName(dialog, home.path(QStringLiteral("Documents/chart.png")));
        static_cast<QDialog&>(dialog).accept(); // as the Save or Open button does
    });
    file.findChild<QAction*>(QStringLiteral("menSaveChart"))->trigger();

    const QString own = QDir(configFolder()).filePath(QStringLiteral("Talvo/talvo_to_pc.conf"));
    QCOMPARE(QSettings().fileName(), own);
    QSettings().sync();
    QVERIFY(QFile::exists(own));
    QSettings reread(own, QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("dialogs/folder")).toString(), home.path(QStringLiteral("Documents")));
    // Nothing else: no QtProject.conf, no scratch folder left behind.
    QStringList files;
    QDirIterator it(configFolder(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(configFolder()).relativeFilePath(it.next());
    files.sort();
    QCOMPARE(files, (QStringList{QStringLiteral("Talvo"), QStringLiteral("Talvo/talvo_to_pc.conf")}));
    QSettings().remove(QStringLiteral("dialogs"));
}

int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    sandbox = &dir;
    QDir().mkpath(configFolder());
    qputenv("XDG_CONFIG_HOME", configFolder().toLocal8Bit());
    qputenv("HOME", dir.path().toLocal8Bit());
    QApplication app(argc, argv);
    nameTheProgram();
    TestFileDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_dialogs.moc"
