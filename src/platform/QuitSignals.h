#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary quit of the event loop, so that a logout or a
// kill still lets the program finish what it must before it exits. Call once, after the
// application object exists.
void quitOnTerminationSignals();
