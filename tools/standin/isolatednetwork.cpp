/*
 * Moves the process into a fresh network namespace, whose loopback starts down, and brings that
 * loopback up. It then checks that no non-loopback interface is visible.
 */
#include "isolatednetwork.h"

#include <QNetworkInterface>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace standin {

namespace {

bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first so that setting IFF_UP keeps the others. A failed read
    // skips the write.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool isolateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0 || !bringLoopbackUp())
        return false;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

} // namespace standin
