#pragma once

#include <QString>

// Lock files in QLockFile's format left behind by a start that is gone, of
// each kind a takeover must recognise.
namespace LeftLock {

enum class Kind {
    namesNobody, // cut short by a full disk or a crash, long ago
    deadProcess, // names a process of this computer that no longer runs
    datedAhead,  // names nobody and is dated by a clock far ahead of ours
};
inline constexpr Kind kinds[] = {Kind::namesNobody, Kind::deadProcess, Kind::datedAhead};

const char* name(Kind kind);
// The same as one word, for a test's name.
const char* word(Kind kind);
// Leaves a lock of `kind` at `path`.
void leave(const QString& path, Kind kind);
// The lines QLockFile writes for process `pid` running `program` on this computer.
QByteArray lockOnThisComputer(const QByteArray& pid, const QByteArray& program = "nimbrel");

// A process id that no process has: above the kernel's highest.
inline const QByteArray deadPid = "999999999";

} // namespace LeftLock
