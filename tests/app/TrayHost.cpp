/*
 * Runs the trayer program as a child tray panel for tests that need an X system tray: the
 * constructor starts it and waits for Qt to report a tray, and the destructor ends it and waits
 * for that tray to go away.
 */
#include "TrayHost.h"

#include "support/EndProcess.h"
#include "support/TestEnvironment.h"

#include <QSystemTrayIcon>

TrayHost::TrayHost()
{
    // Its output goes nowhere: a pipe it kept open would outlive a crashed test.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                               QStringLiteral("right"), QStringLiteral("--widthtype"),
                                               QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
                                               QStringLiteral("--transparent"), QStringLiteral("false"),
                                               QStringLiteral("--tint"), QStringLiteral("0x303030")});
    // Ready only if the process started within 5 s and Qt then saw a tray within 10 s.
    m_ready = m_process.waitForStarted(5000)
        && TestEnvironment::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
}

TrayHost::~TrayHost()
{
    endProcess(m_process, 3000);
    waitUntilNoTray();
}

bool TrayHost::waitUntilNoTray()
{
    return TestEnvironment::waitUntil([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 5000);
}
