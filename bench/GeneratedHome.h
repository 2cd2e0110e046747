#pragma once

#include "HomeFolders.h"

#include <QProcessEnvironment>

// A private home holding a generated library, as the application keeps it:
// its index written by its own storage, every recording a hard link to one
// MP3 of `recordingSeconds`, and meeting detection switched on.
bool writeGeneratedHome(const HomeFolders& folders, int recordings, int segments, double recordingSeconds = 30);

// The environment that starts the application in that home, on the real
// display (never the offscreen platform a test may have set).
QProcessEnvironment generatedHomeEnvironment(const HomeFolders& folders);
