#pragma once

class QProcess;

// Ends a helper process the test started: asked to stop (SIGTERM), then
// killed if it has not within `graceMs`, and reaped either way.
void endProcess(QProcess& process, int graceMs = 5000);
