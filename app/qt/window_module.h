// The entry point of the window module, which holds the main window and the toolkit.
#pragma once

extern "C" {
// Runs the application with the main window until the window closes, then returns 0. argc may
// be changed by the toolkit, which takes its own options out of the arguments.
int LodrinWindowMain(int* argc, char** argv);
}
