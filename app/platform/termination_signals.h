#pragma once

// SIGTERM and SIGHUP (a desktop session ending, a service manager stopping the program, a
// closed terminal) quit the application's event loop the ordinary way, so that
// QCoreApplication::aboutToQuit is emitted. SIGINT is left to the engine.

// Installs the handlers (once; later calls do nothing); needs a QCoreApplication.
void quitOnTerminationSignals();
