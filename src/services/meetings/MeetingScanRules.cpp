/*
 * Turns window titles and running applications into a detected call. scanWindowsForMeeting walks
 * the windows in list order and returns at the first one a per-application rule accepts, trying
 * Google Meet, Teams, Zoom, Slack, Webex and FaceTime in that order for each window, and notes
 * whether a browser title with an exit phrase came before it. parseGoogleMeetWindow strips browser
 * suffixes and a tab counter, then matches Meet prefixes, suffixes or a meeting-code pattern. The
 * running-application scans match bundle identifiers by substring or, for Zoom's engine, by whole
 * name.
 */
#include "services/meetings/MeetingScanRules.h"

#include "services/meetings/MeetingLog.h"
#include "services/meetings/MeetingTables.h"

#include <QRegularExpression>

namespace {

const QString kMeet = QStringLiteral("Google Meet");
const QString kTeams = QStringLiteral("Microsoft Teams");
const QString kZoom = QStringLiteral("Zoom");

// Host name of the Teams web application.
const QString kTeamsWebHost = QStringLiteral("teams.microsoft.com");

// The match is case-sensitive, so callers pass text they have already lowered.
bool containsAny(const QString& lowerText, const QStringList& phrases)
{
    for (const QString& phrase : phrases) {
        if (lowerText.contains(phrase))
            return true;
    }
    return false;
}

// An optional sign and ASCII digits that fit a 64-bit integer.
bool isDecimalInteger(const QString& text)
{
    // A lone sign gives start 1 with size 1 and is rejected, and an empty string gives 0 >= 0;
    // "-7" passes on to the digit loop.
    int start = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    if (start >= text.size())
        return false;
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    // The digit loop alone would accept "99999999999999999999"; toLongLong fails on values beyond
    // 64 bits, so this rejects them.
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// A Meet detail is refused when empty, when it is only the service name in any case, or when it
// holds an exit phrase; a prefix that leaves nothing behind gives no meeting from that prefix.
bool isAcceptableMeetDetail(const QString& detail)
{
    const QString lower = detail.toLower();
    return !detail.isEmpty() && lower != QStringLiteral("google meet")
        && !containsAny(lower, MeetingTables::meetingExitPhrases());
}

std::optional<QString> teamsDetail(const QString& trimmed)
{
    // The pipe form is tried first and the dash form only when it is absent: "Weekly sync |
    // Microsoft Teams" gives "Weekly sync".
    qsizetype at = trimmed.indexOf(QStringLiteral("| Microsoft Teams"));
    if (at < 0)
        at = trimmed.indexOf(QStringLiteral("- Microsoft Teams"));
    if (at < 0)
        return std::nullopt;
    const QString before = trimmed.left(at).trimmed();
    const QString lower = before.toLower();
    // Chat and calendar views carry the same suffix. For them, and for a bare suffix, no detail is
    // given, but the caller still reports a Teams call without one.
    if (before.isEmpty() || lower.contains(QStringLiteral("chat")) || lower.contains(QStringLiteral("calendar")))
        return std::nullopt;
    return before;
}

bool isZoomNonMeetingWindow(const QString& trimmed, const QRect& frame)
{
    const QString lower = trimmed.toLower();
    // Known non-meeting titles, the launcher and about windows, and any frame 200 or less wide or
    // 150 or less high (a 200x600 toolbar, say) are not calls.
    return MeetingTables::zoomNonMeetingTitles().contains(lower)
        || lower.startsWith(QStringLiteral("zoom workplace")) || lower.startsWith(QStringLiteral("zoom cloud meetings"))
        || lower.startsWith(QStringLiteral("about zoom")) || frame.width() <= 200 || frame.height() <= 150;
}

QString zoomDetail(const QString& trimmed)
{
    static const QString meetingDash = QStringLiteral("Zoom Meeting - ");
    static const QString dashZoom = QStringLiteral(" - Zoom");
    static const QString meeting = QStringLiteral("Zoom Meeting");
    // The prefix form wins over the suffix form: "Zoom Meeting - Standup - Zoom" gives "Standup -
    // Zoom". A bare "Zoom Meeting" becomes "Meeting", and any other title passes through whole.
    if (trimmed.startsWith(meetingDash))
        return trimmed.mid(meetingDash.size()).trimmed();
    if (trimmed.endsWith(dashZoom))
        return trimmed.chopped(dashZoom.size()).trimmed();
    if (trimmed.startsWith(meeting)) {
        const QString rest = trimmed.mid(meeting.size()).trimmed();
        return rest.isEmpty() ? QStringLiteral("Meeting") : rest;
    }
    return trimmed;
}

QString frameText(const QRect& frame)
{
    // Formats a frame as (x, y, width, height) for the Zoom log line.
    return QStringLiteral("(%1, %2, %3, %4)").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

DetectedMeeting windowMeeting(const QString& appName, std::optional<QString> detail, const MeetingWindow& window,
                              Date now)
{
    // The meeting keeps the window's full, untrimmed title and its bundle identifier as given.
    return DetectedMeeting{appName, std::move(detail), window.title, window.bundleID, now};
}

} // namespace

namespace MeetingScanRules {

ScanResult scanWindowsForMeeting(const QList<MeetingWindow>& windows, Date now)
{
    bool exitSeen = false;
    for (const MeetingWindow& window : windows) {
        // Untitled or empty-titled windows cannot be matched and are skipped.
        if (!window.title || window.title->isEmpty())
            continue;
        const QString trimmed = window.title->trimmed();
        const QString lowerApp = window.appName.toLower();
        const QString lowerBundle = window.bundleID.toLower();
        const bool browser = isBrowser(window.appName, window.bundleID);

        if (browser) {
            // Only browser titles set the exit flag, and only those before the window that
            // returns. A Meet match carries the flag out, while every other match below returns
            // false.
            if (containsAny(trimmed.toLower(), MeetingTables::meetingExitPhrases()))
                exitSeen = true;
            if (auto meet = parseGoogleMeetWindow(trimmed, window.bundleID, now))
                return {std::move(meet), exitSeen};
        }

        const bool teamsApp =
            lowerBundle.contains(QStringLiteral("com.microsoft.teams")) || lowerApp.contains(QStringLiteral("teams"));
        if (teamsApp) {
            // Desktop Teams counts any title that contains "Meeting" or "Call", matched
            // case-sensitively.
            if (trimmed.contains(QStringLiteral("Meeting")) || trimmed.contains(QStringLiteral("Call")))
                return {windowMeeting(kTeams, teamsDetail(trimmed), window, now), false};
        } else if (browser) {
            // Web Teams is matched only by the meeting phrase or the host name, ignoring case, and
            // carries no detail.
            if (trimmed.contains(QStringLiteral("Microsoft Teams Meeting"), Qt::CaseInsensitive)
                || trimmed.contains(kTeamsWebHost, Qt::CaseInsensitive))
                return {windowMeeting(kTeams, std::nullopt, window, now), false};
        }

        const bool zoomApp = lowerBundle.contains(QStringLiteral("zoom")) || lowerApp.contains(QStringLiteral("zoom"));
        if (zoomApp) {
            // Each Zoom window is logged before filtering, so every poll logs Zoom's windows up to
            // the first one that is accepted.
            MeetingLog::print(QStringLiteral("Found Zoom window: \"%1\" (bundle: %2) frame: %3")
                                  .arg(trimmed, window.bundleID, frameText(window.frame)));
            if (!isZoomNonMeetingWindow(trimmed, window.frame))
                return {windowMeeting(kZoom, zoomDetail(trimmed), window, now), false};
        } else if (browser) {
            // A browser title counts as Zoom only when it starts with the meeting title or the
            // launch page's title.
            if (trimmed.startsWith(QStringLiteral("Zoom Meeting"))
                || trimmed.startsWith(QStringLiteral("Launch Meeting - Zoom")))
                return {windowMeeting(kZoom, std::nullopt, window, now), false};
        }

        // Slack, Webex and FaceTime are found by a substring of the app name or bundle id,
        // ignoring case.
        if (lowerBundle.contains(QStringLiteral("slack")) || lowerApp.contains(QStringLiteral("slack"))) {
            if (trimmed.contains(QStringLiteral("Huddle"), Qt::CaseInsensitive))
                return {windowMeeting(QStringLiteral("Slack Huddle"), std::nullopt, window, now), false};
        }

        if (lowerBundle.contains(QStringLiteral("webex")) || lowerApp.contains(QStringLiteral("webex"))) {
            if (trimmed.contains(QStringLiteral("Meeting"), Qt::CaseInsensitive))
                return {windowMeeting(QStringLiteral("Cisco Webex"), std::nullopt, window, now), false};
        }

        if (lowerBundle.contains(QStringLiteral("facetime")) || lowerApp.contains(QStringLiteral("facetime"))) {
            // Any FaceTime window with a title that is not blank after trimming counts as a call.
            if (!trimmed.isEmpty())
                return {windowMeeting(QStringLiteral("FaceTime"), std::nullopt, window, now), false};
        }
    }
    // With no call found, the exit flag alone tells the caller whether the windows spoke.
    return {std::nullopt, exitSeen};
}

std::optional<DetectedMeeting> parseGoogleMeetWindow(const QString& title, const std::optional<QString>& bundleID,
                                                     Date now)
{
    QString shortTitle = title.trimmed();
    if (shortTitle.isEmpty())
        return std::nullopt;

    // Each suffix found cuts the title at its first occurrence, ignoring case, and the next suffix
    // is then sought in the shortened title.
    for (const QString& suffix : MeetingTables::browserTitleSuffixes()) {
        const qsizetype at = shortTitle.indexOf(suffix, 0, Qt::CaseInsensitive);
        if (at >= 0)
            shortTitle = shortTitle.left(at).trimmed();
    }

    // A notification counter such as "(2) " in front of the tab title.
    if (shortTitle.startsWith(u'(')) {
        const qsizetype close = shortTitle.indexOf(u')');
        // "(2) Team sync" has the inner "2", an integer, so it becomes "Team sync"; "(Q3) plan"
        // stays whole, and "()" fails close > 1.
        if (close > 1 && isDecimalInteger(shortTitle.mid(1, close - 1)))
            shortTitle = shortTitle.mid(close + 1).trimmed();
    }

    const QString lowerTitle = shortTitle.toLower();
    // These checks run on the stripped title, so a counter or a browser suffix cannot hide a
    // landing page, legal page or exit phrase.
    if (lowerTitle == QStringLiteral("google meet") || lowerTitle == QStringLiteral("meet")
        || lowerTitle.startsWith(QStringLiteral("google meet: new"))
        || lowerTitle.startsWith(QStringLiteral("google meet: video calls"))
        || lowerTitle.contains(QStringLiteral("privacy policy")) || lowerTitle.contains(QStringLiteral("terms of service"))
        || containsAny(lowerTitle, MeetingTables::meetingExitPhrases()))
        return std::nullopt;

    auto meeting = [&](const QString& detail) {
        // Every detection here keeps the original title passed in, not the stripped one.
        return DetectedMeeting{kMeet, detail, title, bundleID, now};
    };

    for (const QString& prefix : MeetingTables::meetTitlePrefixes()) {
        // Prefixes are tried in table order. One whose remainder is refused falls through to the
        // next prefix and then to the suffixes.
        if (shortTitle.startsWith(prefix, Qt::CaseInsensitive)) {
            const QString detail = shortTitle.mid(prefix.size()).trimmed();
            if (isAcceptableMeetDetail(detail))
                return meeting(detail);
        }
    }
    for (const QString& suffix : MeetingTables::meetTitleSuffixes()) {
        if (shortTitle.endsWith(suffix, Qt::CaseInsensitive)) {
            const QString detail = shortTitle.chopped(suffix.size()).trimmed();
            if (isAcceptableMeetDetail(detail))
                return meeting(detail);
        }
    }

    // Compiled once: every poll runs this for each browser window.
    static const QRegularExpression code(MeetingTables::meetingCodePattern(),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = code.match(shortTitle);
    // As a last resort, the pattern's first match anywhere in the stripped title becomes the
    // detail.
    if (match.hasMatch())
        return meeting(match.captured(0));
    return std::nullopt;
}

bool isBrowser(const QString& appName, const QString& bundleID)
{
    const QString name = appName.toLower();
    const QString id = bundleID.toLower();
    // The bundle id must equal a table entry after lowering. Names match by prefix, and at the end
    // any id containing "chrome.app" or "browser" counts.
    if (MeetingTables::supportedBrowserBundleIDs().contains(id))
        return true;
    for (const QString& browser : MeetingTables::supportedBrowserNames()) {
        if (name == browser || name.startsWith(browser))
            return true;
    }
    return id.contains(QStringLiteral("chrome.app")) || id.contains(QStringLiteral("browser"));
}

std::optional<DetectedMeeting> scanRunningAppsForMeeting(const QList<RunningApplication>& applications, Date now)
{
    // The first process in list order whose bundle id contains a key, with the keys tried in this
    // order, decides. The call gets no detail or title and gets the lowered bundle id.
    static const QList<std::pair<QString, QString>> meetingApps{
        {QStringLiteral("us.zoom.xos"), kZoom},
        {QStringLiteral("com.microsoft.teams"), kTeams}, // also the new client, "com.microsoft.teams2"
        {QStringLiteral("com.cisco.webex"), QStringLiteral("Cisco Webex")},
        {QStringLiteral("com.apple.facetime"), QStringLiteral("FaceTime")},
    };
    // Every process of the machine passes here: no copy of an identifier
    // unless it matches.
    for (const RunningApplication& application : applications) {
        // An empty id cannot contain any key, so it is passed over before the four comparisons.
        if (application.bundleID.isEmpty())
            continue;
        for (const auto& [key, appName] : meetingApps) {
            if (application.bundleID.contains(key, Qt::CaseInsensitive))
                return DetectedMeeting{appName, std::nullopt, std::nullopt, application.bundleID.toLower(), now};
        }
    }
    return std::nullopt;
}

bool isZoomMeetingEngineRunning(const QList<RunningApplication>& applications)
{
    for (const RunningApplication& application : applications) {
        const QString& id = application.bundleID;
        // Unlike the scan above, these ids must match whole, ignoring case.
        if (id.compare(QLatin1String("us.zoom.aomhost"), Qt::CaseInsensitive) == 0
            || id.compare(QLatin1String("us.zoom.caphost"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace MeetingScanRules
