#pragma once

#include <QString>

// Names of the files we write beside the library before their content is
// complete (an edit's audio, a new index, a side copy): hidden (a leading
// dot), so the library never adopts one as a recording, and in a form the
// start-up clean-up recognises as ours.
class ScratchFileName {
public:
    ScratchFileName() = delete;

    enum class Kind { merge, trim, enhancement, index, sideCopy };

    // ".<kind>_temp_<UUID>.mp3" for audio, ".<kind>_temp_<UUID>.json" for the
    // index and its side copies; a fresh UUID each time. The name is marked
    // as this process's own until `release`.
    static QString make(Kind kind);
    // The file is gone or renamed: its name is no longer in use.
    static void release(const QString& name);
    // True only for names `make` gives (any kind).
    static bool isScratch(const QString& name);
    // A scratch name this process made and has not released: a write of this
    // run, still going. Every other scratch file belongs to a run that ended.
    static bool isOwn(const QString& name);
};
