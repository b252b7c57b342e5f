/*
 * Starts the program by passing the command line to PontaboApp::main.
 */
#include "pontabo_app.h"

int main(int argc, char** argv) { return PontaboApp::main(argc, argv); }
