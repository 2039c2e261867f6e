#pragma once

namespace VarnholtApp {

// The whole program: one instance per home folder, the application model, the scenes and the
// event loop. Returns once the program has quit and its moves in flight are recorded.
int run(int argc, char** argv);

// Sets how this process takes memory from the system; `run` does it first. Pictures, icons and
// the cards' textures are freed and made again all the time while a person sorts: each buffer of
// them is mapped on its own, so that freeing it gives its memory back at once. (The C library
// would otherwise raise that threshold to the largest buffer freed, and keep such buffers in its
// heaps, where a long sitting piles them up.)
void tuneMemory();

} // namespace VarnholtApp
