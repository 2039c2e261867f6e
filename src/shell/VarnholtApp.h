#pragma once

namespace VarnholtApp {

// The whole program: one instance per home folder, the application model, the scenes and the
// event loop. Returns once the program has quit and its moves in flight are recorded.
int run(int argc, char** argv);

} // namespace VarnholtApp
