#pragma once
// Whether the window can have a display, decided from the environment and
// the command line before QApplication exists (Qt itself would abort).

// False only when the program would certainly find no display: on X11 or
// Wayland systems with neither DISPLAY nor WAYLAND_DISPLAY set and no other
// platform chosen (QT_QPA_PLATFORM or -platform, e.g. offscreen).
bool displayAvailable(int argc, char** argv);
