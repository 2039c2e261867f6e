#pragma once

// How the preview helper shuts itself in before it reads anything, in two steps: namespaces first,
// while the process still has one thread, then the system-call filter.
namespace previews {

// What enterNamespaces managed; each part only where the kernel allows it (containers often refuse
// user namespaces, and without one only root may make the others).
struct Namespaces
{
    bool network = false; // a network of its own, with no way out
    bool files = false; // a root of its own holding only the system's folders, read-only
};

// Moves the process into namespaces of its own: a user namespace where one may be made (as root
// too, which then keeps no privilege over the rest of the system), a network and a mount namespace,
// and in that a new root with only the system's folders (/usr, /etc, the library links and a few
// devices), so that no home, drive or temporary folder can be found by name. Drops every
// capability. Must run before any thread starts; a part the kernel refuses is left out.
Namespaces enterNamespaces();

// Installs, for every thread of the process, the filter that allows only what reading files and
// drawing pictures need: no programs started, no sockets made or connected, no file opened for
// writing or created, nothing renamed or removed, no other process traced or signalled, no more
// namespaces or mounts. Those calls fail with EPERM. False when the filter cannot be installed.
bool filterSystemCalls();

} // namespace previews
