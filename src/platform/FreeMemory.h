#pragma once

// The C library keeps memory the program frees for its own reuse, so the peak of a burst of work
// (many cards flying at once) would stay resident long after. Once the work has settled, what is
// free is handed back to the system.
namespace FreeMemory {

// Hands free memory back a moment from now, off the main thread; asked again before then, the
// moment moves on. Main thread only.
void releaseSoon();

} // namespace FreeMemory
