#include "common/ScratchFileName.h"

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

} // namespace

QString ScratchFileName::make(Kind kind)
{
    const QString name =
        prefixOf(kind) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + extensionOf(kind);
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
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.(?:(?:merge|trim|enh)_temp_%1\\.mp3|(?:index|aside)_temp_%1\\.json)$")
                                                .arg(QStringLiteral(
                                                    "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    return pattern.match(name).hasMatch();
}

bool ScratchFileName::isOwn(const QString& name)
{
    OwnNames& own = ownNames();
    std::lock_guard lock(own.mutex);
    return own.names.contains(name);
}
