// Process-wide preparation that the program does once before its window
// exists; the tests and the screenshot tool call the same steps.
#ifndef TRELVIX_STARTUP_H
#define TRELVIX_STARTUP_H

// Registers the records that travel between the window and the worker thread.
void registerCrossThreadTypes();

// Installs the default OpenGL surface format.
void installDefaultSurfaceFormat();

// Registers the compiled-in Open Sans and Source Code Pro fonts.
void registerApplicationFonts();

// Gives every window the program's icon, and names the installed desktop
// entry so that a desktop shows the window under it.
void installApplicationIcon();

#endif // TRELVIX_STARTUP_H
