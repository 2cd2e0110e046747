#pragma once

#include <QList>
#include <QString>

// The trash as the desktop's file managers see it: GIO's `gio trash` over
// GVfs, which reads every entry's Path in the freedesktop trash format. Each
// call runs on a session bus of its own, so GVfs sees this process's home.
namespace GioTrash {

struct Item {
    QString uri;          // trash:///...
    QString originalPath; // empty where the entry gives none
};

// `gio trash --list`; a tool that fails fails the test.
QList<Item> list();
// The item that came from `path`, if the trash lists one.
QList<Item> itemsFrom(const QString& path);
// Back to its original path through GVfs, as a file manager's Restore does:
// `gio move` to the path the entry gives. (GLib 2.74's `gio trash --restore`
// escapes the path's non-ASCII bytes and so restores to another name.)
// Empty when it worked, else what the tool said.
QString restore(const Item& item);

} // namespace GioTrash
