#pragma once

#include <QString>

// The folders an update is unpacked into. Each archive gets a new folder of
// its own, so nothing an earlier archive left can be installed with a later
// one, and every folder is removed whatever its entries are called (names
// that are not UTF-8, paths longer than the system takes in one call) or
// whatever permissions they carry.
namespace StagingFolder {

// A new empty folder "Staging-XXXXXX" in `updatesFolder`; empty on failure,
// with the reason in `error`.
QString create(const QString& updatesFolder, QString* error = nullptr);

// Removes `path` and everything below it, giving each folder on the way
// write permission first. Links are removed, never followed. True when
// nothing is left at `path`.
bool removeTree(const QString& path);

// Removes the staging folders and downloaded archives in `updatesFolder`
// except `keep`. What cannot be removed stays where it is: later updates
// use new folders and names, so it is never installed.
void sweep(const QString& updatesFolder, const QString& keep = {});

} // namespace StagingFolder
