#include "services/updates/UpdateInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

namespace UpdateInstaller {

QString bundleOf(const QString& executablePath)
{
    const QFileInfo executable(executablePath);
    const QFileInfo bin(executable.absolutePath());
    const QFileInfo bundle(bin.absolutePath());
    if (executable.fileName() != QLatin1String("nimbrel") || bin.fileName() != QLatin1String("bin")
        || bundle.fileName() != QLatin1String("Nimbrel.app"))
        return {};
    return bundle.absoluteFilePath();
}

QString relaunchScript()
{
    // Waits for the app to end (a minute at most), then takes the lock beside
    // the bundle, which it holds until the end: a second install waits for it
    // and then finds the bundle it came from gone or kept. Every failure puts
    // the installed bundle back, says why in the state folder and starts
    // whichever bundle stands. Programs it starts get no copy of the lock.
    return QStringLiteral(
        "target=\"$1\"; staged=\"$2\"; pid=\"$3\"; state=\"$4\"; installed=\"$5\"; tries=0\n"
        // Gone, or ended and not yet reaped by its parent (state Z).
        "running() { s=$(sed 's/.*) //' \"/proc/$1/stat\" 2>/dev/null | cut -c1); [ -n \"$s\" ] && [ \"$s\" != Z ]; }\n"
        "start() { exec \"$target/bin/nimbrel\" </dev/null >/dev/null 2>&1 9<&-; }\n"
        "fail() { printf '%s' \"$1\" > \"$state/%1\"; rm -rf \"$new\"; start; }\n"
        "identity() { stat -L -c %d:%i \"$1\" 2>/dev/null; }\n"
        "while running \"$pid\"; do tries=$((tries + 1)); [ \"$tries\" -lt 600 ] || exit 1; sleep 0.1; done\n"
        "new=\"$target.new.$$\"; old=\"$target.old.$$\"; failed=\"$target.failed.$$\"; lock=\"$target.lock\"\n"
        "rm -f \"$state/%1\" \"$state/%2\" \"$state/%5\"\n"
        // Opened for reading: a lock file another account made still locks.
        "[ -e \"$lock\" ] || : >> \"$lock\" 2>/dev/null\n"
        // `command`: a failed redirection must not end the script before it restarts the app.
        "[ -r \"$lock\" ] && command exec 9<\"$lock\" || fail \"the lock beside the installed version cannot be opened: $lock\"\n"
        "flock -w %4 9 || fail \"another install of Nimbrel did not finish within %4 seconds\"\n"
        "[ \"$(identity \"$target\")\" = \"$installed\" ] || fail \"another install changed the installed version meanwhile\"\n"
        "err=$(cp -R -p \"$staged\" \"$new\" 2>&1) || fail \"the new version could not be copied: $err\"\n"
        "[ -f \"$new/bin/nimbrel\" ] && [ -x \"$new/bin/nimbrel\" ] || fail \"the copy of the new version has no program to start\"\n"
        "err=$(mv \"$target\" \"$old\" 2>&1) || fail \"the installed version could not be moved aside: $err\"\n"
        "if ! err=$(mv \"$new\" \"$target\" 2>&1); then mv \"$old\" \"$target\"; fail \"the new version could not be moved into place: $err\"; fi\n"
        // The old bundle stays until the new one removes the marker.
        ": > \"$state/%2\"\n"
        "\"$target/bin/nimbrel\" </dev/null >/dev/null 2>&1 9<&- &\n"
        "child=$!; tries=0\n"
        "while [ -e \"$state/%2\" ] && running \"$child\" && [ \"$tries\" -lt %3 ]; do tries=$((tries + 1)); sleep 0.1; done\n"
        "if [ -e \"$state/%2\" ]; then\n"
        "  kill \"$child\" 2>/dev/null; sleep 0.5; kill -9 \"$child\" 2>/dev/null; rm -f \"$state/%2\"\n"
        "  mv \"$target\" \"$failed\" && mv \"$old\" \"$target\"; chmod -R u+rwX \"$failed\" 2>/dev/null; rm -rf \"$failed\"\n"
        "  fail \"the new version did not start\"\n"
        "fi\n"
        // Folders without write permission would keep their contents.
        "chmod -R u+rwX \"$old\" 2>/dev/null; err=$(rm -rf \"$old\" 2>&1)\n"
        "[ -e \"$old\" ] && printf '%s\\n%s' \"$old\" \"$(printf '%s' \"$err\" | head -n 1)\" > \"$state/%5\"\n"
        "exit 0")
        .arg(kFailureReport, kLaunchingMarker)
        .arg(kStartWaitSeconds * 10)
        .arg(kLockWaitSeconds)
        .arg(kOldBundleKept);
}

QString bundleIdentity(const QString& bundle)
{
    struct stat info {};
    if (::stat(QFile::encodeName(bundle).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

QString spawnRelaunch(const QString& installedBundle, const QString& stagedBundle, qint64 waitForPid,
                      const QString& stateFolder)
{
    const QString identity = bundleIdentity(installedBundle);
    if (identity.isEmpty())
        return QStringLiteral("the installed version cannot be read: ") + installedBundle;
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), relaunchScript(), QStringLiteral("--"), installedBundle,
                          stagedBundle, QString::number(waitForPid), stateFolder, identity});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        return process.errorString();
    return {};
}

} // namespace UpdateInstaller
