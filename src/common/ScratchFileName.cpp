#include "common/ScratchFileName.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <mutex>

namespace {

QString prefixOf(ScratchFileName::Kind kind)
{
    switch (kind) {
    case ScratchFileName::Kind::merge:
        return QStringLiteral(".merge_temp_");
    case ScratchFileName::Kind::trim:
        return QStringLiteral(".trim_temp_");
    case ScratchFileName::Kind::enhancement:
        return QStringLiteral(".enh_temp_");
    case ScratchFileName::Kind::index:
        return QStringLiteral(".index_temp_");
    case ScratchFileName::Kind::sideCopy:
        return QStringLiteral(".aside_temp_");
    }
    return {};
}

QString extensionOf(ScratchFileName::Kind kind)
{
    return kind == ScratchFileName::Kind::index || kind == ScratchFileName::Kind::sideCopy ? QStringLiteral(".json")
                                                                                         : QStringLiteral(".mp3");
}

// Names in use by this process; edits, saves and the load run on several threads.
struct OwnNames {
    std::mutex mutex;
    QSet<QString> names;
};

// Never destroyed: the library's writer thread may still finish a save
// while the process's statics are torn down at exit.
OwnNames& ownNames()
{
    static OwnNames* const own = new OwnNames;
    return *own;
}

// Two forms: with the writer's process id, and without (earlier versions).
QRegularExpressionMatch matchScratch(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(?:(?:merge|trim|enh)_temp_%1\\.mp3|(?:index|aside)_temp_%1\\.json)$")
            .arg(QStringLiteral("(?:([0-9]{1,10})_)?"
                                "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    return pattern.match(name);
}

} // namespace

QString ScratchFileName::make(Kind kind)
{
    const QString name = prefixOf(kind) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_')
                         + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + extensionOf(kind);
    OwnNames& own = ownNames();
    std::lock_guard lock(own.mutex);
    own.names.insert(name);
    return name;
}

void ScratchFileName::release(const QString& name)
{
    OwnNames& own = ownNames();
    std::lock_guard lock(own.mutex);
    own.names.remove(name);
}

bool ScratchFileName::isScratch(const QString& name)
{
    return matchScratch(name).hasMatch();
}

std::optional<qint64> ScratchFileName::writerOf(const QString& name)
{
    const QRegularExpressionMatch match = matchScratch(name);
    // One of the two alternatives captured the id, when the name has one.
    const QString pid = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    bool ok = false;
    const qint64 value = pid.toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

bool ScratchFileName::isOwn(const QString& name)
{
    OwnNames& own = ownNames();
    std::lock_guard lock(own.mutex);
    return own.names.contains(name);
}
