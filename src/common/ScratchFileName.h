#pragma once

#include <QString>

#include <optional>

// Names of the files we write beside the library before their content is
// complete (an edit's audio, a new index, a side copy): hidden (a leading
// dot), so the library never adopts one as a recording, and in a form the
// start-up clean-up recognises as ours.
class ScratchFileName {
public:
    ScratchFileName() = delete;

    enum class Kind { merge, trim, enhancement, index, sideCopy };

    // ".<kind>_temp_<pid>_<UUID>.mp3" for audio, ".<kind>_temp_<pid>_<UUID>.json"
    // for the index and its side copies; a fresh UUID each time, and the
    // writing process's id, so that a start can tell a file another running
    // app writes from one a run that ended left. The name is marked as this
    // process's own until `release`.
    static QString make(Kind kind);
    // The file is gone or renamed: its name is no longer in use.
    static void release(const QString& name);
    // True only for names `make` gives (any kind), and for those it gave
    // before names carried the process id.
    static bool isScratch(const QString& name);
    // The id of the process that named a scratch file; nothing for other
    // names and for names without one.
    static std::optional<qint64> writerOf(const QString& name);
    // A scratch name this process made and has not released: a write of this
    // run, still going. Every other scratch file belongs to a run that ended.
    static bool isOwn(const QString& name);
};
