#pragma once

#include <QFuture>
#include <QString>

#include <functional>

class QObject;

// Whether a file is a whole GGUF model: the header reads to its end, no key
// and no tensor name comes twice, every tensor it announces is one the model
// library can hold (known type, at most 4 dimensions, whole blocks, sizes
// that fit), and the file holds all their data. A file still being copied in, cut short by a full disk, or empty is
// not a model, and a runner given one fails only after a long load.
//
// The header of a real model holds its vocabulary (megabytes) and a crafted
// one can take seconds to read: the blocking calls are for worker threads;
// the GUI thread asks with checkLater() or problemLater().
namespace GgufFileCheck {

// Empty for a whole model; else why the file is not one, in a few words.
// Reads only the header and the file's size.
QString problem(const QString& path);

// The same answer, remembered for the file's size and times of change, so
// that a file asked about again and again is read once. Safe from any thread.
bool isComplete(const QString& path);

// isComplete() and problem() on the checks' own worker thread; the answer
// is remembered as above. Checks run one at a time in the order asked.
QFuture<bool> checkLater(const QString& path);
QFuture<QString> problemLater(const QString& path);

// The same, with the answer handed to `answered` on `context`'s thread;
// never once `context` is gone. Call on `context`'s thread.
void checkLater(const QString& path, QObject* context, std::function<void(bool)> answered);
void problemLater(const QString& path, QObject* context, std::function<void(const QString&)> answered);

} // namespace GgufFileCheck
