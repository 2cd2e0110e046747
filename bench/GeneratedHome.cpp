/*
 * Builds a private home for the application: it creates the XDG folders, writes one sine-tone MP3,
 * hard-links it under each generated recording's file name, saves the index through the
 * application's own storage and switches on meeting detection. The benchmarks call
 * writeGeneratedHome first and then start the application with the environment from
 * generatedHomeEnvironment, which points it at these folders.
 */
#include "GeneratedHome.h"

#include "GeneratedLibrary.h"
#include "GeneratedRecording.h"

#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "models/RecordingsStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <cstdio>

#include <unistd.h>

bool writeGeneratedHome(const HomeFolders& folders, int recordings, int segments, double recordingSeconds)
{
    for (const QString& folder : {folders.config(), folders.data(), folders.cache(), folders.downloads()})
        QDir().mkpath(folder);
    QDir().mkpath(folders.runtime());
    // The XDG base directory rules want the runtime folder open to its owner only.
    QFile::setPermissions(folders.runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    RecordingsStorage storage(folders.data(), folders.downloads());
    QDir().mkpath(storage.storageDirectory());
    const QString audio = QDir(storage.storageDirectory()).filePath(QStringLiteral(".tone.mp3"));
    // A 440 Hz sine of amplitude 8000; every recording shares this one file.
    GeneratedRecording::write(audio, recordingSeconds, 1.0,
                              [](double t) { return 8000 * std::sin(2 * M_PI * 440 * t); });
    const qint64 size = QFileInfo(audio).size();

    QList<RecordingItem> library =
        generatedLibrary({recordings, segments, 120, recordingSeconds, recordingSeconds});
    for (RecordingItem& item : library) {
        // Every item is a link to the same file, so all carry one size.
        item.fileSizeBytes = size;
        const QByteArray target = QFile::encodeName(QDir(storage.storageDirectory()).filePath(item.fileName));
        // link fails when the target already exists, so two items with one file name end the write
        // with false.
        if (::link(QFile::encodeName(audio).constData(), target.constData()) != 0) {
            std::printf("cannot link %s\n", target.constData());
            return false;
        }
    }
    // Dropping this name leaves the data in place for the links.
    QFile::remove(audio);
    storage.save(library);
    if (!storage.waitForSaves(std::chrono::minutes(5)))
        return false;

    Settings settings(QDir(folders.config()).filePath(QStringLiteral("Nimbrel/Nimbrel.ini")));
    settings.setValue(SettingsKeys::autoDetectMeetings, true);
    std::printf("library: %d recordings of %.0f s, %d transcript segments each; index %.1f MB\n", recordings,
                recordingSeconds, segments, QFileInfo(storage.metadataFile()).size() / 1e6);
    return true;
}

QProcessEnvironment generatedHomeEnvironment(const HomeFolders& folders)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folders.home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.config());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folders.data());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folders.cache());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.runtime());
    // Without this, an offscreen platform inherited from a test would keep the window off the
    // display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}
