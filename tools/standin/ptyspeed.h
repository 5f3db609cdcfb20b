// Line speed of a pseudo-terminal, read from its master side.
#ifndef TRELVIX_STANDIN_PTYSPEED_H
#define TRELVIX_STANDIN_PTYSPEED_H

namespace standin {

// The output speed in bit/s that the program on the slave side has set (on
// Linux the master reports the slave's settings), or 0 when it cannot be read.
// Read through termios2, so rates without a B constant (128000) come back as
// set, not as BOTHER.
int ptyLineSpeed(int masterFd);

} // namespace standin

#endif
