#include "record/DiskSync.h"

// The system call lives here alone. On Unix it is fdatasync(). On Windows
// nothing is done: QFile's unbuffered writes already reach the system, which
// keeps them across the program being killed; a power cut may lose what the
// system had not written yet (FlushFileBuffers would be the call there).

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

QString syncFileData(int handle)
{
#if defined(Q_OS_UNIX)
    if (::fdatasync(handle) != 0 && errno != EINVAL && errno != EROFS)
        return QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(handle);
#endif
    return {};
}
