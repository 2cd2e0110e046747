#pragma once

#include <QString>

// Whether a file is a whole GGUF model: the header reads to its end and the
// file holds every tensor's data that the header announces. A file still
// being copied in, cut short by a full disk, or empty is not a model, and a
// runner given one fails only after a long load.
namespace GgufFileCheck {

// Empty for a whole model; else why the file is not one, in a few words.
// Reads only the header (mapped, not loaded).
QString problem(const QString& path);

// The same answer, remembered for the file's size and time of change, so
// that views may ask on every redraw. Safe from any thread.
bool isComplete(const QString& path);

} // namespace GgufFileCheck
