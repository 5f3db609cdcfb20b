// A network namespace of the process's own, holding nothing but its loopback:
// whatever the Ethernet link sends there (a discovery round, a command to a
// broadcast address) can reach no real interface.
#ifndef TRELVIX_STANDIN_ISOLATEDNETWORK_H
#define TRELVIX_STANDIN_ISOLATEDNETWORK_H

namespace standin {

// Enters a new network namespace and brings its loopback up. Call it while
// the process has a single thread: threads and sockets made later inherit
// the namespace. True only when every interface left is a loopback.
bool isolateNetwork();

} // namespace standin

#endif
