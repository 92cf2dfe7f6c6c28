#include "platform/PortProbe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace {

// The holder asked for exclusive use: a tty in exclusive mode or an flock on the device.
// A driver that knows neither answers with an error, which means nobody holds it so.
bool HeldExclusively(int fd) {
#ifdef TIOCGEXCL
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) return true;
#endif
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

}  // namespace

bool PortOpensNow(const QString& devicePath) {
    const QByteArray path = QFile::encodeName(devicePath);
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const bool held = HeldExclusively(fd);
    ::close(fd);
    return !held;
}
