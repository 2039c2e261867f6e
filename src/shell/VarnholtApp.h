#pragma once

class QQmlApplicationEngine;

namespace VarnholtApp {

// Loads the program's windows into the engine; false when the main view failed to load.
bool loadWindows(QQmlApplicationEngine& engine);

// The whole program: the application object, the engine and the main window.
int run(int argc, char** argv);

} // namespace VarnholtApp
