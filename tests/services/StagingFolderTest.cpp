/*
 * Checks StagingFolder's removal and housekeeping against trees that a plain recursive delete
 * could trip on. RawTree builds those trees through descriptor-relative calls, so names need not
 * be UTF-8 and nesting can go deeper than one path can spell. Each case fills a fresh staging
 * folder and drops privileges, then expects removeTree to leave nothing while a folder linked from
 * inside survives untouched. The second test checks that create hands out distinct empty folders
 * and that sweep clears the updates folder except the pending marker and the folder it is told to
 * keep.
 */
#include "services/updates/StagingFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "support/TestFiles.h"
#include "support/WithoutFilePrivileges.h"

namespace {

// Builds trees by raw names relative to open folders, as an unpacked archive
// may hold them: names that are not UTF-8, paths longer than PATH_MAX.
class RawTree {
public:
    // Opens root as a folder descriptor; every later call names entries relative to it rather than
    // by full path.
    explicit RawTree(const QString& root)
        : m_fd(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY))
    {
    }
    // Each RawTree owns one descriptor; one moved from by construction holds -1, one moved from by
    // assignment holds the other's old descriptor.
    ~RawTree() { ::close(m_fd); }

    // Descends into a new folder `name` and returns the tree below it.
    RawTree folder(const QByteArray& name, mode_t mode = 0755) const
    {
        ::mkdirat(m_fd, name.constData(), 0700);
        // The folder was made owner-only above, whatever `mode` asks, so this open succeeds even
        // when the final mode is 0.
        RawTree inner(::openat(m_fd, name.constData(), O_RDONLY | O_DIRECTORY));
        ::fchmod(inner.m_fd, mode); // after opening: a folder without permissions is still filled
        return inner;
    }
    // Creates an empty file with mode 0444 and closes it at once; no data is written.
    void file(const QByteArray& name) const
    {
        ::close(::openat(m_fd, name.constData(), O_WRONLY | O_CREAT, 0444));
    }
    void link(const QByteArray& name, const QByteArray& target) const { ::symlinkat(target.constData(), m_fd, name.constData()); }
    void fifo(const QByteArray& name) const { ::mkfifoat(m_fd, name.constData(), 0644); }

    RawTree(RawTree&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    // Swaps instead of closing: the old descriptor passes to `other`, which closes it when
    // destroyed. In `at = at.folder(...)` the temporary then closes the parent just after the
    // child is opened, so the deep loop keeps only a couple of descriptors open.
    RawTree& operator=(RawTree&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

private:
    explicit RawTree(int fd)
        : m_fd(fd)
    {
    }
    int m_fd;
};

// Uses lstat, so a link counts as present even when it dangles, and it is never followed.
bool exists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

TEST(StagingFolder, RemovesTreesWhateverTheirNamesDepthOrPermissions)
{
    QTemporaryDir dir;
    // A folder beside the staging one; its file must outlast every removal, including the case
    // whose link points at it.
    const QString outside = QDir(dir.path()).filePath(QStringLiteral("outside"));
    TestFiles::writeFile(outside + QStringLiteral("/keep.txt"), "the user's own");
    const struct {
        const char* name;
        std::function<void(const RawTree&)> fill;
    } cases[] = {
        {"names that are not UTF-8", [](const RawTree& root) {
             root.file("caf\xe9");
             root.folder("\xff\xfe").file("\x80");
         }},
        {"folders without permissions", [](const RawTree& root) {
             root.folder("locked", 0).file("inside");
             root.folder("read-only", 0555).folder("deeper", 0500).file("inside");
         }},
        {"deeper than PATH_MAX", [](const RawTree& root) {
             // 31 nested 200-byte names make a path of about 6,230 bytes, deeper than PATH_MAX,
             // reachable here only through descriptors.
             RawTree at = root.folder(QByteArray(200, 'd'));
             for (int i = 0; i < 30; ++i)
                 at = at.folder(QByteArray(200, 'd'));
             at.file("end");
         }},
        {"links and special files", [&](const RawTree& root) {
             // A link out of the tree; removing the tree must delete the link, not what lies
             // behind it.
             root.link("to-outside", QFile::encodeName(outside));
             root.link("dangling", "nowhere");
             root.fifo("pipe");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Same path in each case: the previous case removed it, so mkpath makes it afresh.
        const QString staging = QDir(dir.path()).filePath(QStringLiteral("Staging-test"));
        QDir().mkpath(staging);
        // The temporary RawTree closes its descriptor once filled, before removal begins.
        c.fill(RawTree(staging));
        // As a user would: permissions bind, so they must be restored first.
        WithoutFilePrivileges user;
        EXPECT_TRUE(StagingFolder::removeTree(staging));
        EXPECT_FALSE(exists(staging));
    }
    // Shows that no case removed anything through the link to `outside`.
    EXPECT_EQ(TestFiles::readFile(outside + QStringLiteral("/keep.txt")), "the user's own");
    // A path that was never made counts as removed, not as a failure.
    EXPECT_TRUE(StagingFolder::removeTree(QDir(dir.path()).filePath(QStringLiteral("never-made"))));
}

TEST(StagingFolder, EachArchiveGetsANewFolderAndSweepsKeepOnlyWhatIsAsked)
{
    QTemporaryDir dir;
    // Two calls in one parent give two different folders, and the second must start empty.
    const QString first = StagingFolder::create(dir.path());
    const QString second = StagingFolder::create(dir.path());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QDir(second).isEmpty());

    const QDir updates(dir.path());
    TestFiles::writeFile(updates.filePath(QStringLiteral("Staging/Nimbrel.app/bin/nimbrel")), "left by an old version");
    TestFiles::writeFile(updates.filePath(QStringLiteral("Nimbrel_Update_1.3.zip")), "PK");
    TestFiles::writeFile(updates.filePath(QStringLiteral("Nimbrel_Update_1.4.zip.AbCdEf")), "PK"); // a cut-off download
    TestFiles::writeFile(updates.filePath(QStringLiteral("InstallPending")), "{}");
    TestFiles::writeFile(second + QStringLiteral("/Nimbrel.app/bin/nimbrel"), "staged");
    // Everything else in the updates folder must go: the old Staging tree, the zip, the partial
    // download and `first` itself, leaving only the pending marker and `second`.
    StagingFolder::sweep(dir.path(), second);
    QStringList left = updates.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("InstallPending"), QFileInfo(second).fileName()}));
}

} // namespace
