#pragma once

#include <QString>

// The freedesktop trash of the test's own home ($XDG_DATA_HOME/Trash).
namespace UserTrash {

QString folder();
// The file in the trash that was at `originalPath`, found through the
// ".trashinfo" that records that path; empty when there is none.
QString trashedCopyOf(const QString& originalPath);

// While it lives, a regular file stands where the home trash would be: no
// trash can be made.
class Blocked {
public:
    Blocked();
    ~Blocked();
    Blocked(const Blocked&) = delete;
    Blocked& operator=(const Blocked&) = delete;

private:
    QString m_trash;
    QString m_away;
    bool m_moved = false;
};

} // namespace UserTrash
