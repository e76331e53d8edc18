// Opens a serial device the way the program does, as another user: drops
// root's rights for the named user, then prints "opened" or the reason the
// program would show. For the test of a device this user may not use.

#include "link/LineSettings.h"
#include "link/QtSerialBackend.h"
#include "link/SerialError.h"

#include <QCoreApplication>

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: talvo_open_as_user USER DEVICE\n");
        return 2;
    }
    const passwd* user = ::getpwnam(argv[1]);
    if (!user) {
        std::fprintf(stderr, "no user %s\n", argv[1]);
        return 2;
    }
    // Group first: once the user id is given up, the group cannot change.
    if (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0) {
        std::perror("dropping rights");
        return 2;
    }
    QCoreApplication app(argc, argv);
    QtSerialBackend backend;
    try {
        backend.open(QString::fromLocal8Bit(argv[2]), LineSettings::parse(QStringLiteral("9600,n,8,1")));
    } catch (const SerialError& e) {
        std::printf("%s\n", qPrintable(e.message()));
        return 0;
    }
    std::printf("opened\n");
    return 0;
}
