#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own mounted over a temporary folder, for files
// on another mount than the home folder, or on a full disk. Mounting needs
// root (or CAP_SYS_ADMIN), and an ext4 image a loop device: `problem` says
// why it is not mounted, and the test skips with it.
class MountedFolder {
public:
    enum class Kind {
        tmpfs, // GIO counts it among the system's mounts, which have no trash
        ext4,  // an image on a loop device, as a second disk would be
    };
    MountedFolder(Kind kind, int kilobytes);
    ~MountedFolder();
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool isMounted() const { return m_problem.isEmpty(); }
    const QString& problem() const { return m_problem; }
    QString path() const { return m_mountPoint.path(); }
    QString filePath(const QString& name) const { return m_mountPoint.filePath(name); }

    // Writes until no block is left; false when the disk did not fill.
    bool fill();

private:
    QTemporaryDir m_mountPoint;
    QTemporaryDir m_imageFolder;
    QString m_problem;
};
