/*
 * Runs parec as an outside recording client for tests, under the caller's client name and
 * optionally on a given source; stop or destruction ends it.
 */
#include "ParecRecorder.h"

#include "support/EndProcess.h"

#include <gtest/gtest.h>

ParecRecorder::ParecRecorder(const QString& applicationName, const QString& source)
{
    QStringList arguments{QStringLiteral("--client-name=") + applicationName, QStringLiteral("--raw"),
                          QStringLiteral("--latency-msec=50")};
    if (!source.isEmpty())
        arguments << QStringLiteral("--device=") + source;
    // The raw audio goes to the null device, so captured data never piles up unread.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("parec"), arguments);
    EXPECT_TRUE(m_process.waitForStarted(5000));
}

ParecRecorder::~ParecRecorder()
{
    stop();
}

void ParecRecorder::stop()
{
    endProcess(m_process);
}
