/*
 * Runs the whole update cycle of the app: a check fetches and decodes the feed, compares the offer
 * with the running version, any staged one and any build that failed to install before, and then,
 * when asked, downloads the archive, checks it and unpacks it off the main thread into a staged
 * bundle. `applyUpdateAndRelaunch` then writes a record of the pending version, starts the
 * installer script and quits, and `finishLastInstall` at the next start reads what that script
 * left. All of it reports through `setState`, and `m_isBusy` and `m_downloadRunning` keep a second
 * check or download from starting while one runs. The calls run in this order: check, `onFeed`,
 * `downloadAndPrepareUpdate`, `startDownload`, `stageDownloaded`, the ready state, then the
 * install.
 */
#include "services/updates/UpdateManager.h"

#include "common/AppPaths.h"
#include "common/ByteCountText.h"
#include "common/ConsoleLine.h"
#include "common/Error.h"
#include "common/HttpFileDownloader.h"
#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "common/SettingsTable.h"
#include "models/AppVersion.h"
#include "services/updates/StagingFolder.h"
#include "services/updates/UpdateArchive.h"
#include "services/updates/UpdateInstaller.h"
#include "services/updates/UpdateServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QUuid>
#include <QtConcurrent>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The anonymous id is made once and kept in settings; each launch ping sends it again.
const QString kInstallIdKey = QStringLiteral("nimbrel_anonymous_install_id");
// `finishLastInstall` writes this key and the next one and `failedToInstallBefore` reads them, so
// an offer no newer than a failed install is not offered again.
const QString kFailedVersionKey = QStringLiteral("nimbrel_failedUpdateVersion");
const QString kFailedBuildKey = QStringLiteral("nimbrel_failedUpdateBuild");

// Yields nothing for "", a lone "+" or "-", or any character other than an ASCII digit after the
// sign. For example "07" gives 7 and "-3" gives -3.
std::optional<qint64> versionPiece(const QString& piece)
{
    // An optional sign, then decimal digits only, within 64 bits.
    qsizetype start = (piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (piece.size() == start)
        return std::nullopt;
    for (qsizetype i = start; i < piece.size(); ++i) {
        // The check goes character by character, so a letter anywhere rejects the whole piece
        // before any number is parsed.
        if (piece[i] < QLatin1Char('0') || piece[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // `ok` turns false when the digits do not fit in 64 bits, for example "99999999999999999999".
    const qint64 value = piece.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Splits at dots, drops empty pieces and silently drops pieces that are not numbers. So "1..2"
// gives [1, 2] and "1.2beta.3" gives [1, 3].
QList<qint64> versionPieces(const QString& version)
{
    QList<qint64> pieces;
    for (const QString& text : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (auto value = versionPiece(text))
            pieces << *value;
    }
    return pieces;
}

// Cuts text at `chars` characters, never inside a surrogate pair.
QString cappedText(const QString& text, qsizetype chars)
{
    if (text.size() <= chars)
        return text;
    qsizetype end = chars;
    // Example: "ab😀c" has 5 UTF-16 units, and a cap of 3 would end on the emoji's high surrogate
    // at index 2, so `end` drops to 2 and the result is "ab…". The ellipsis makes the result one
    // character longer than `chars`.
    if (end > 0 && text[end - 1].isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

// The feed and archive transfers: bounded in size and time, every redirect
// held to the same address rules as the first URL.
HttpFileDownloader::Options guardedOptions(qint64 maxBytes, int deadlineMs)
{
    HttpFileDownloader::Options options;
    options.maxBytes = maxBytes;
    options.deadlineMs = deadlineMs;
    // Each redirect target passes the same check as the first URL, and at most 5 redirects are
    // followed.
    options.acceptsRedirect = &UpdateServer::isAcceptableDownloadUrl;
    options.maxRedirects = 5;
    return options;
}

QNetworkRequest uncachedRequest(const QUrl& url, int timeoutMs)
{
    QNetworkRequest request(url);
    // The request always goes to the network and its answer is never stored, so a cached ping is
    // never reused.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Aborts the request when no data moves for `timeoutMs`.
    request.setTransferTimeout(timeoutMs);
    // The ping's answer is ignored: no redirect is worth following anywhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

} // namespace

UpdateManager& UpdateManager::shared()
{
    // Built on the first call with the shared settings and never freed here, so it lasts for the
    // whole run.
    static UpdateManager* instance = new UpdateManager(Settings::shared());
    return *instance;
}

UpdateManager::UpdateManager(Settings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(new QNetworkAccessManager(this))
{
    // Lets `UpdateState` travel through queued connections and variants.
    qRegisterMetaType<UpdateState>();
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::setState(const UpdateState& state)
{
    // Emits only on a real change, so repeated identical states cause no redraw.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

bool UpdateManager::isAutoCheckEnabled() const
{
    return SettingsTable::isOn(m_settings, SettingsKeys::autoCheckUpdates);
}

QString UpdateManager::anonymousInstallID()
{
    const QString stored = m_settings.stringValue(kInstallIdKey);
    if (!stored.isEmpty())
        return stored;
    // A lower-case UUID without braces, stored at once so that later launches reuse it.
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_settings.setValue(kInstallIdKey, made);
    return made;
}

// Compares the numeric pieces one by one and pads the shorter list with zeros; the builds decide
// only when every piece is equal. Examples: "1.10" against "1.9" is newer because 10 > 9. "1.2"
// against "1.2.0" is equal, so build 41 against build 40 decides, and it is newer.
bool UpdateManager::isRemoteVersionNewer(const QString& remoteVersion, qint64 remoteBuild,
                                         const QString& currentVersion, qint64 currentBuild)
{
    const QList<qint64> remote = versionPieces(remoteVersion);
    const QList<qint64> current = versionPieces(currentVersion);
    const qsizetype count = std::max(remote.size(), current.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 r = i < remote.size() ? remote[i] : 0;
        const qint64 c = i < current.size() ? current[i] : 0;
        if (r != c)
            return r > c;
    }
    return remoteBuild > currentBuild;
}

QString UpdateManager::executablePath() const
{
    // A set `m_executablePath` overrides the real path of the running program.
    return m_executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_executablePath;
}

QString UpdateManager::updatesFolder() const
{
    const QString folder = m_updatesFolder.isEmpty()
        ? QDir(AppPaths::cachesFolder()).filePath(QStringLiteral("com.tarvell.nimbrel/Updates"))
        : m_updatesFolder;
    // Created on every call, so callers can write into the folder at once.
    QDir().mkpath(folder);
    return folder;
}

bool UpdateManager::offersMoreThanStaged(const UpdateInfo& info) const
{
    // With nothing staged, any offer passes. With a build staged, only a strictly newer offer
    // replaces it.
    if (m_state.kind != UpdateState::Kind::ReadyToInstall)
        return true;
    return isRemoteVersionNewer(info.version, info.build, m_state.info.version, m_state.info.build);
}

// `silent` marks the app's own checks: they do nothing while automatic checks are off and never
// set an error state for a server that is not configured.
void UpdateManager::checkForUpdates(bool autoDownload, bool silent)
{
    if (silent && !isAutoCheckEnabled())
        return;
    if (m_downloadRunning) {
        // A check now could only find the build being fetched; say so
        // rather than nothing when the user asked.
        if (!silent) {
            const QString busy = QStringLiteral("An update is already downloading.");
            ConsoleLine::print(busy);
            Q_EMIT notice(busy);
        }
        return;
    }
    // A check is still in flight; `onFeed` and `failCheck` clear this flag on every path they
    // take.
    if (m_isBusy)
        return;
    if (!UpdateServer::isConfigured()) {
        // Never a guessed host: a build without one sends nothing at all.
        if (!silent)
            setState(UpdateState::error(UpdateServer::whyNotConfigured()));
        return;
    }
    m_isBusy = true;
    // A staged build stays on show while the feed is asked again, and so does
    // the report of a failed install through the app's own checks; only a
    // newer offer replaces them.
    const bool keepState = m_state.kind == UpdateState::Kind::ReadyToInstall
                           || (silent && m_installFailure && m_state == *m_installFailure);
    if (!keepState) {
        // Queued, so the checking state is set on a later turn of the event loop.
        QMetaObject::invokeMethod(this, [this] { setState(UpdateState::checking()); }, Qt::QueuedConnection);
    }
    HttpFileDownloader::Options options = guardedOptions(m_limits.feedBytes, m_limits.feedDeadlineMs);
    // The deadline bounds the whole fetch, and this bounds each silence within it.
    options.transferTimeoutMs = m_limits.feedSilenceMs;
    // The continuations run on this object's thread. The first `onFailed` handles an `Error`; the
    // second catches any other failure, so `m_isBusy` is cleared either way.
    HttpFileDownloader::fetch(UpdateServer::feedUrl(), std::move(options))
        .then(this, [=, this](const QByteArray& body) { onFeed(body, autoDownload, silent, keepState); })
        .onFailed(this, [=, this](const Error& error) {
            // A status other than 200 comes as its code.
            failCheck(error.code() > 0 ? QStringLiteral("Server returned HTTP %1").arg(error.code()) : error.message(),
                      silent, keepState);
        })
        .onFailed(this, [=, this] { failCheck(QStringLiteral("The update check was interrupted."), silent, keepState); });
}

void UpdateManager::onFeed(const QByteArray& body, bool autoDownload, bool silent, bool keepState)
{
    QString problem;
    std::optional<UpdateInfo> info = UpdateInfo::decode(body, &problem);
    if (!info)
        return failCheck(problem, silent, keepState);
    // Notes are cut here, before any state holding them is emitted.
    if (info->releaseNotes)
        info->releaseNotes = cappedText(*info->releaseNotes, m_limits.releaseNotesChars);

    m_lastChecked = QDateTime::currentDateTime();
    Q_EMIT lastCheckedChanged();
    const QString currentVersion = AppVersion::currentVersion();
    const qint64 currentBuild = AppVersion::currentBuildNumber();
    // An offer is shown only when it is newer than the running version, newer than any staged
    // build and newer than the last build that failed to install.
    if (isRemoteVersionNewer(info->version, info->build, currentVersion, currentBuild)
        && offersMoreThanStaged(*info) && !failedToInstallBefore(*info)) {
        // Nothing is announced before it is known to be usable.
        if (const QString unusable = offerProblem(*info); !unusable.isEmpty())
            return failCheck(unusable, silent, keepState);
        ConsoleLine::print(ConsoleLine::escaped(QStringLiteral("Update available: v%1 (build %2) > current v%3 (build %4)")
            .arg(info->version)
            .arg(info->build)
            .arg(currentVersion)
            .arg(currentBuild)));
        setState(UpdateState::available(*info));
        if (autoDownload)
            downloadAndPrepareUpdate(*info);
        m_isBusy = false;
        return;
    }
    // An older or equal offer leaves a kept staged or failure state as it is.
    if (keepState) {
        m_isBusy = false;
        return;
    }
    setState(UpdateState::upToDate());
    // A precise timer: a coarse one may fire up to 5 % early.
    QTimer::singleShot(silent ? 2000 : 3000, Qt::PreciseTimer, this, [this] {
        if (m_state.kind == UpdateState::Kind::UpToDate)
            setState(UpdateState::idle());
    });
    m_isBusy = false;
}

// Example: with version 2.1 build 40 recorded as failed, an offer of 2.1 build 40 is skipped,
// while 2.1 build 41 counts as newer and is offered again.
bool UpdateManager::failedToInstallBefore(const UpdateInfo& info) const
{
    const QString failedVersion = m_settings.stringValue(kFailedVersionKey);
    if (failedVersion.isEmpty())
        return false;
    const qint64 failedBuild = m_settings.value(kFailedBuildKey).toLongLong();
    return !isRemoteVersionNewer(info.version, info.build, failedVersion, failedBuild);
}

void UpdateManager::failCheck(const QString& message, bool silent, bool keepState)
{
    ConsoleLine::print(ConsoleLine::escaped(QStringLiteral("Update check error: ") + message));
    if (!keepState)
        setState(silent ? UpdateState::idle() : UpdateState::error(message));
    m_isBusy = false;
}

// Sends the launch ping, runs a first automatic check after 3 s, then repeats it every interval.
// The interval is clamped to 1 ms through INT_MAX ms: 3600 s gives 3,600,000 ms and 0 gives 1 ms.
void UpdateManager::startPeriodicChecks(double intervalSeconds)
{
    stopPeriodicChecks();
    if (!isAutoCheckEnabled() || !UpdateServer::isConfigured())
        return;
    sendLaunchPing();
    QTimer::singleShot(3000, this, [this] { checkForUpdates(true, true); });
    m_periodicTimer = new QTimer(this);
    m_periodicTimer->setInterval(static_cast<int>(std::clamp(intervalSeconds * 1000.0, 1.0, 2147483647.0)));
    connect(m_periodicTimer, &QTimer::timeout, this, [this] { checkForUpdates(true, true); });
    m_periodicTimer->start();
}

void UpdateManager::stopPeriodicChecks()
{
    // Deleting the timer stops it; calling this twice deletes null, which does nothing.
    delete m_periodicTimer;
    m_periodicTimer = nullptr;
}

void UpdateManager::sendLaunchPing()
{
    if (!isAutoCheckEnabled() || !UpdateServer::isConfigured())
        return;
    QUrl url = UpdateServer::pingUrl();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), anonymousInstallID());
    query.addQueryItem(QStringLiteral("v"), AppVersion::currentVersion());
    query.addQueryItem(QStringLiteral("event"), QStringLiteral("launch"));
    url.setQuery(query);
    // The 6 s timeout bounds silence on the connection; the reply deletes itself when it finishes,
    // whatever the outcome.
    QNetworkReply* reply = m_network->get(uncachedRequest(url, 6000));
    // The answer is of no interest; failures stay silent.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

QString UpdateManager::offerProblem(const UpdateInfo& info)
{
    const QUrl url(info.downloadURL, QUrl::StrictMode);
    // Strict parsing, an absolute URL and the server's address rules must all hold. The same
    // checks run again in `downloadAndPrepareUpdate`.
    if (!url.isValid() || url.isRelative() || !UpdateServer::isAcceptableDownloadUrl(url))
        return QStringLiteral("Invalid download URL in update metadata.");
    if (!UpdateServer::isSafeVersionString(info.version))
        return QStringLiteral("The update's version \"%1\" is not a valid version.").arg(info.version);
    return {};
}

void UpdateManager::downloadAndPrepareUpdate(const UpdateInfo& info)
{
    // A call from another thread is posted to this object's thread and returns at once.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, info] { downloadAndPrepareUpdate(info); }, Qt::QueuedConnection);
        return;
    }
    // A second request while a download runs, or one no newer than the staged build, is dropped
    // without notice.
    if (m_downloadRunning || !offersMoreThanStaged(info))
        return;
    const QUrl url(info.downloadURL, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !UpdateServer::isAcceptableDownloadUrl(url)) {
        setState(UpdateState::error(QStringLiteral("Invalid download URL in update metadata.")));
        return;
    }
    if (!UpdateServer::isSafeVersionString(info.version)) {
        failDownload(QStringLiteral("The update's version \"%1\" is not a valid version.").arg(info.version));
        return;
    }
    startDownload(info);
}

void UpdateManager::startDownload(const UpdateInfo& info)
{
    // Raised before the sweep, so a check asked for meanwhile reports that a download is running.
    m_downloadRunning = true;
    setState(UpdateState::downloading(0.0, QStringLiteral("Connecting to server...")));
    const QString folder = updatesFolder();
    // The version is used in a file name only after `isSafeVersionString` accepted it.
    const QString archive = QDir(folder).filePath(QStringLiteral("Nimbrel_Update_%1.zip").arg(info.version));
    // What earlier downloads left (archives of other versions, staged
    // copies) goes first, off this thread, and leaves its room to this one.
    QtConcurrent::run([folder] { StagingFolder::sweep(folder); }).then(this, [this, info, archive] {
        HttpFileDownloader::Options options = guardedOptions(m_limits.archiveBytes, m_limits.archiveDeadlineMs);
        // A body that does not begin with the zip local-header signature is refused.
        options.acceptedSignatures = {QByteArray("PK\x03\x04", 4)};
        options.keepFreeBytes = m_limits.keepFreeBytes;
        options.transferTimeoutMs = m_limits.archiveSilenceMs;
        // `shown` starts at -1, so the first callback always shows progress.
        options.progress = [this, shown = qint64(-1)](qint64 received, qint64 total) mutable {
            showProgress(received, total, shown);
        };
        HttpFileDownloader::download(QUrl(info.downloadURL), archive, options)
            .then(this, [this, info, archive] { stageDownloaded(info, archive); })
            .onFailed(this, [this](const Error& error) { failDownload(error.message()); })
            .onFailed(this, [this] { failDownload(QStringLiteral("The download was interrupted.")); });
    });
}

void UpdateManager::showProgress(qint64 received, qint64 total, qint64& shownStep)
{
    // A thousand steps at most, or one per 256 KB without a size: the badge
    // moves with the bytes without a redraw for every packet.
    const qint64 perMille = total > 0 ? std::clamp(received * 1000 / total, qint64(0), qint64(1000)) : 0;
    // Example: 5 MB received of 20 MB gives 250 per mille. Without a total, 1 MiB received gives
    // step 4, one per 256 KiB, and the bar stays at 0 while only the text changes.
    const qint64 step = total > 0 ? perMille : received >> 18;
    if (step == shownStep)
        return;
    shownStep = step;
    const QString message = total > 0
        ? QStringLiteral("Downloading update: %1 of %2").arg(byteCountText(received), byteCountText(total))
        : QStringLiteral("Downloading update: %1").arg(byteCountText(received));
    setState(UpdateState::downloading(double(perMille) / 1000.0, message));
}

void UpdateManager::stageDownloaded(const UpdateInfo& info, const QString& archive)
{
    setState(UpdateState::downloading(1.0, QStringLiteral("Extracting package...")));
    const QString folder = updatesFolder();
    UpdateArchive::StagingLimits limits;
    limits.maxUnpackedBytes = m_limits.unpackedBytes;
    limits.keepFreeBytes = m_limits.keepFreeBytes;
    // The installer copies the new bundle beside the running one.
    const QString installed = UpdateInstaller::bundleOf(executablePath());
    // Outside a bundle (a build tree, for example) no install folder is set and its disk is not
    // counted.
    if (!installed.isEmpty())
        limits.installFolder = QFileInfo(installed).absolutePath();
    // Exceptions do not cross QtConcurrent as themselves: the worker answers
    // with the bundle's path or the reason it failed. The archive goes
    // whatever the outcome: once unpacked or refused it is of no more use.
    QtConcurrent::run([info, archive, folder, limits]() -> std::pair<QString, QString> {
        const auto outcome = [&]() -> std::pair<QString, QString> {
            try {
                // A checksum is checked only when the feed gives one; it is trimmed and compared
                // without regard to case, since the hash is lower-case hex.
                if (info.sha256
                    && UpdateArchive::sha256Of(archive).compare(info.sha256->trimmed(), Qt::CaseInsensitive) != 0)
                    return {{}, QStringLiteral("The downloaded archive does not match its checksum.")};
                QString problem;
                const QString staging = StagingFolder::create(folder, &problem);
                if (staging.isEmpty())
                    return {{}, problem};
                // `stage` removes its own staging folder when it throws.
                return {UpdateArchive::stage(archive, staging, limits), {}};
            } catch (const Error& error) {
                return {{}, error.message()};
            }
        }();
        // Runs after the lambda has returned, so the archive is removed on success, on a refusal
        // and on a thrown error.
        QFile::remove(archive);
        return outcome;
    }).then(this, [this, info](const std::pair<QString, QString>& outcome) {
        // `second` holds the error, and a non-empty one wins. `first` is the staged bundle's path.
        if (!outcome.second.isEmpty())
            return failDownload(outcome.second);
        // On success the flag is cleared here; on failure `failDownload` clears it.
        m_downloadRunning = false;
        setState(UpdateState::readyToInstall(info, outcome.first));
    });
}

// Polls every 250 ms for up to 480 ticks, two minutes in all. It stops as soon as the installer's
// note appears or no "<bundle>.old.*" entry is left beside the bundle.
void UpdateManager::awaitOldBundleRemoval()
{
    // The installer removes the old bundle once this app has let it go; when
    // it cannot, it leaves a note. Followed for two minutes at most.
    const QString executable = executablePath();
    const QString bundle = UpdateInstaller::bundleOf(executable);
    const QString note = QDir(updatesFolder()).filePath(UpdateInstaller::kOldBundleKept);
    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, [this, timer, bundle, note, ticks = 0]() mutable {
        QFile file(note);
        if (file.open(QIODevice::ReadOnly)) {
            // The note's first line is the path that was kept and its second the first line of the
            // removal error. At most 8192 bytes are read.
            const QStringList lines = QString::fromUtf8(file.read(8192)).split(QLatin1Char('\n'));
            file.close();
            QFile::remove(note);
            QString message = QStringLiteral("The update is installed, but the old version could not be removed: %1")
                                  .arg(lines.value(0));
            if (!lines.value(1).trimmed().isEmpty())
                message += QStringLiteral(" (%1)").arg(lines.value(1).trimmed());
            ConsoleLine::print(ConsoleLine::escaped(message));
            setState(UpdateState::error(message));
            timer->deleteLater();
            return;
        }
        const bool oldStillThere = !bundle.isEmpty()
            && !QDir(QFileInfo(bundle).absolutePath())
                    .entryList({QFileInfo(bundle).fileName() + QStringLiteral(".old.*")},
                               QDir::AllEntries | QDir::Hidden | QDir::System)
                    .isEmpty();
        // Ticks count only while an old copy remains, so the limit never cuts a poll short.
        if (!oldStillThere || ++ticks >= 480)
            timer->deleteLater();
    });
    timer->start();
}

void UpdateManager::failDownload(const QString& description)
{
    m_downloadRunning = false;
    ConsoleLine::print(ConsoleLine::escaped(QStringLiteral("Download/extract error: ") + description));
    setState(UpdateState::error(QStringLiteral("Update download failed: ") + description));
}

// The steps run in order: state check, bundle check, write access beside the bundle, pending
// record, installer start, and quit last. Any failed step returns with the app still running.
void UpdateManager::applyUpdateAndRelaunch()
{
    if (m_state.kind != UpdateState::Kind::ReadyToInstall)
        return;
    const QString executable = executablePath();
    const QString target = UpdateInstaller::bundleOf(executable);
    const QFileInfo bundle(target);
    // A missing bundle, a non-folder or a symbolic link is refused before anything is written.
    if (target.isEmpty() || !bundle.isDir() || bundle.isSymLink()) {
        ConsoleLine::print(ConsoleLine::escaped(
            QStringLiteral("Safety check failed: the app does not run as Nimbrel.app/bin/nimbrel: ") + executable));
        return;
    }
    // The swap renames the bundle inside its folder and locks beside it: an
    // install that cannot write there is refused while the app still runs.
    const QString parent = bundle.absolutePath();
    // Write access lets the script rename entries and create the lock file in this folder; search
    // access lets it reach them.
    if (::access(QFile::encodeName(parent).constData(), W_OK | X_OK) != 0) {
        const QString message = QStringLiteral("The update cannot be installed: the folder %1 cannot be written (%2).")
                                    .arg(parent, QString::fromLocal8Bit(std::strerror(errno)));
        ConsoleLine::print(ConsoleLine::escaped(message));
        setState(UpdateState::error(message));
        return;
    }
    // The next start learns from this which version was being installed.
    const QString state = updatesFolder();
    const QString pending = QDir(state).filePath(UpdateInstaller::kPendingInstall);
    QFile record(pending);
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("version"), m_state.info.version},
                                                      {QStringLiteral("build"), m_state.info.build}})
                                .toJson(QJsonDocument::Compact);
    // The record goes down before the script starts, so the next start knows what was tried even
    // if the script leaves no report. A short write counts as failure.
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate) || record.write(text) != text.size()) {
        ConsoleLine::print(QStringLiteral("Failed to spawn relaunch process: cannot write ") + pending);
        return;
    }
    record.close();
    // This process id is passed on, and the script waits for this process to end before touching
    // the bundle.
    const QString problem = UpdateInstaller::spawnRelaunch(target, m_state.stagedAppPath, ::getpid(), state);
    if (!problem.isEmpty()) {
        // No installer is running, so a record left behind would be misread at the next start as
        // an install that never finished.
        QFile::remove(pending);
        ConsoleLine::print(QStringLiteral("Failed to spawn relaunch process: ") + problem);
        return;
    }
    // `m_quit` overrides the quit when set. Otherwise the quit is queued, so this returns before
    // the application stops.
    if (m_quit)
        m_quit();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

// The marker is removed first, since a waiting installer keeps the old bundle until it is gone.
// After that, the pending record and failure report of the last install are read once and then
// deleted.
void UpdateManager::finishLastInstall()
{
    const QDir state(updatesFolder());
    // A waiting installer keeps the old bundle until this marker is gone; an
    // app that finds it is the new bundle, whatever version it calls itself.
    const bool startedByInstaller = QFile::remove(state.filePath(UpdateInstaller::kLaunchingMarker));
    // Nothing is staged at a start: staged copies and archives of earlier
    // runs, installed or not, are of no more use.
    (void)QtConcurrent::run([folder = state.path()] { StagingFolder::sweep(folder); });
    // Only an app started by the installer follows the old copy's removal.
    if (startedByInstaller)
        awaitOldBundleRemoval();
    QFile pendingFile(state.filePath(UpdateInstaller::kPendingInstall));
    if (!pendingFile.open(QIODevice::ReadOnly))
        return;
    const QJsonObject pending = QJsonDocument::fromJson(pendingFile.read(4096)).object();
    pendingFile.close();
    const QString version = pending.value(QStringLiteral("version")).toString();
    const qint64 build = pending.value(QStringLiteral("build")).toInteger();
    QFile reportFile(state.filePath(UpdateInstaller::kFailureReport));
    QString reason;
    if (reportFile.open(QIODevice::ReadOnly))
        reason = QString::fromUtf8(reportFile.read(4096)).trimmed();
    reportFile.close();
    // Example: pending 2.1 build 41 while running 2.0 without the marker and without a report
    // gives "the installer did not finish". Running 2.1 build 41 sets `runningIt`, so only a
    // report would mark it as failed.
    const bool runningIt = startedByInstaller
        || !isRemoteVersionNewer(version, build, AppVersion::currentVersion(), AppVersion::currentBuildNumber());
    // A start by the installer means the swap succeeded, so any reason read is dropped.
    if (startedByInstaller)
        reason.clear();
    else if (reason.isEmpty() && !runningIt)
        reason = QStringLiteral("the installer did not finish");
    // Both files go on every path from here on, so each outcome is reported once.
    QFile::remove(pendingFile.fileName());
    QFile::remove(reportFile.fileName());
    // Nothing is recorded without a reason or a readable version.
    if (reason.isEmpty() || version.isEmpty())
        return;
    m_settings.setValue(kFailedVersionKey, version);
    m_settings.setValue(kFailedBuildKey, build);
    const QString message = QStringLiteral("The update to %1 could not be installed: %2").arg(version, reason);
    ConsoleLine::print(ConsoleLine::escaped(message));
    // Kept so that silent checks leave this report on show.
    m_installFailure = UpdateState::error(message);
    setState(*m_installFailure);
}
