#include "tests/reliability/PluggableDevice.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

PluggableDevice::PluggableDevice()
    : path_(dir_.filePath(QStringLiteral("talvo-adapter")))
{
}

bool PluggableDevice::plug()
{
    unplug();
    auto pty = std::make_unique<PtyPair>();
    if (!pty->isValid())
        return false;
    // Made aside and renamed over the path, so the path never names a
    // half-made link.
    const QByteArray next = QFile::encodeName(path_ + QStringLiteral(".next"));
    ::unlink(next.constData());
    if (::symlink(QFile::encodeName(pty->ttyPath()).constData(), next.constData()) != 0)
        return false;
    if (std::rename(next.constData(), QFile::encodeName(path_).constData()) != 0)
        return false;
    pty_ = std::move(pty);
    return true;
}

void PluggableDevice::unplug()
{
    if (pty_)
        pty_->closeMaster();
    // The terminal's number is free again for anyone; the path must not
    // lead to whoever gets it next.
    ::unlink(QFile::encodeName(path_).constData());
    pty_.reset();
}
