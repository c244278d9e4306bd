// Empty bodies of the main window's operations whose files are not written
// yet, so that the window builds and runs meanwhile. Each block names the file
// that will define its operations: when you define one there, delete its body
// here (the linker reports any operation defined twice).
#include "player/app/main_window.h"


