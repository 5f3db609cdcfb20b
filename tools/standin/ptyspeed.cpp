// Kept apart from every file that includes <termios.h>: the kernel's termios2
// header defines the same names.
#include "ptyspeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace standin {

int ptyLineSpeed(int masterFd)
{
    struct termios2 tio;
    if (masterFd < 0 || ::ioctl(masterFd, TCGETS2, &tio) != 0)
        return 0;
    return int(tio.c_ospeed);
}

} // namespace standin
