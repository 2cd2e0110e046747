#include "models/IndexWriter.h"

#include "common/ConsoleLine.h"
#include "models/IndexCodec.h"

#include "models/ScratchFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>

#include <sys/stat.h>
#include <utility>

namespace {

// Where a link at `path` leads when that is outside `folder`, else empty.
QString linkTargetOutside(const QString& path, const QString& folder)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return {};
    const QFileInfo link(path);
    // Through every link of a chain; a link to nothing is judged by the place it names.
    QString target = link.canonicalFilePath();
    if (target.isEmpty()) {
        const QFileInfo named(link.symLinkTarget());
        const QString parent = QFileInfo(named.absolutePath()).canonicalFilePath();
        target = parent.isEmpty() ? named.absoluteFilePath() : QDir(parent).filePath(named.fileName());
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (!root.isEmpty() && target.startsWith(root + QLatin1Char('/')))
        return {};
    return target;
}

} // namespace

IndexWriter::IndexWriter(QString path, Report report)
    : m_path(std::move(path))
    , m_report(std::move(report))
    , m_queue(QStringLiteral("com.tarvell.nimbrel.libraryindex"), SerialQueue::Priority::Utility)
{
}

IndexWriter::~IndexWriter()
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_copying == 0; });
}

quint64 IndexWriter::submit(QList<RecordingItem> snapshot)
{
    quint64 order = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return 0;
        order = ++m_submitted;
        ++m_copying;
    }
    QThreadPool::globalInstance()->start([this, order, shared = std::move(snapshot)]() mutable {
        QList<RecordingItem> own = shared;
        own.detach();
        shared = {};
        queue(order, std::move(own));
    });
    return order;
}

void IndexWriter::queue(quint64 order, QList<RecordingItem> snapshot)
{
    std::lock_guard lock(m_mutex);
    // Copies can finish out of order: an older one never replaces a newer.
    std::optional<QList<RecordingItem>> replaced = std::move(snapshot);
    if (order > m_queued) {
        m_queued = order;
        const bool scheduled = m_pending.has_value();
        m_pending.swap(replaced);
        if (!scheduled)
            m_queue.post([this] { writePending(); });
    }
    // Often the last copy of thousands of recordings: let go of it on the writer's thread.
    if (replaced)
        m_queue.post([released = std::move(*replaced)] {});
    // Last: the destructor waits for this, under the same lock.
    --m_copying;
    m_written.notify_all();
}

bool IndexWriter::waitUntilWritten(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_written.wait_for(lock, limit, [this] { return m_copying == 0 && !m_pending && !m_writing; });
}

void IndexWriter::close()
{
    std::unique_lock lock(m_mutex);
    m_closed = true;
    m_written.wait(lock, [this] { return m_copying == 0 && !m_pending && !m_writing; });
}

void IndexWriter::writePending()
{
    QList<RecordingItem> snapshot;
    quint64 order = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pending)
            return;
        snapshot = std::move(*m_pending);
        m_pending.reset();
        order = m_queued;
        m_writing = true;
    }
    const QString failure = write(m_path, snapshot);
    snapshot = {};
    if (m_report)
        m_report(failure, order);
    {
        std::lock_guard lock(m_mutex);
        m_writing = false;
    }
    m_written.notify_all();
}

QString IndexWriter::write(const QString& path, const QList<RecordingItem>& recordings)
{
    QSet<QUuid> ids;
    QSet<QString> fileNames;
    QList<RecordingItem> kept;
    kept.reserve(recordings.size());
    for (const RecordingItem& item : recordings) {
        if (ids.contains(item.id) || fileNames.contains(item.fileName))
            continue;
        ids.insert(item.id);
        fileNames.insert(item.fileName);
        kept.append(item);
    }

    // Replaced by a rename, never written through: a link in the index's
    // place is replaced by the new file, and its target is left as it is.
    const QString folder = QFileInfo(path).absolutePath();
    if (const QString outside = linkTargetOutside(path, folder); !outside.isEmpty())
        return QStringLiteral("%1 links to %2, outside the library folder").arg(QFileInfo(path).fileName(), outside);

    ScratchFile file(folder, ScratchFileName::Kind::index);
    if (!file.open(path))
        return file.error();
    bool sanitised = false;
    const bool encoded = IndexCodec::encode(
        kept, [&file](const char* data, size_t size) { return file.write(data, size); }, &sanitised);
    if (sanitised) {
        ConsoleLine::print(QStringLiteral("[RecordingsStorage] numbers that are not finite were saved as 0"));
    }
    if (!encoded || !file.finish() || !file.moveTo(path, true))
        return file.error().isEmpty() ? QStringLiteral("the index could not be encoded") : file.error();
    return {};
}
