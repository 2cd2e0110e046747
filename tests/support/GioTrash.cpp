/*
 * Runs gio inside dbus-run-session to list the trash and move items back, parsing gio's
 * tab-separated listing into Items. list is the single parse of the listing; itemsFrom filters it
 * by original path, and restore takes any Item.
 */
#include "support/GioTrash.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Run {
    bool succeeded = false;
    QByteArray output;
    QString errors;
};

Run gio(const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // Standard input is the null device so gio never waits on it; dbus-run-session gives each call
    // a session bus of its own.
    process.start(QStringLiteral("dbus-run-session"), QStringList{QStringLiteral("--"), QStringLiteral("gio")} + arguments);
    Run run;
    // After 30 s the tool is killed and the Run returns with succeeded false and the reason in
    // errors.
    if (!process.waitForFinished(30000)) {
        run.errors = QStringLiteral("gio did not finish: ") + process.errorString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = process.readAllStandardOutput();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    run.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// gio prints a path's bytes outside printable ASCII (and the backslash) as \xNN.
QString unescape(const QByteArray& printed)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < printed.size(); ++i) {
        // The check i + 3 < size makes all four characters of \xNN present; a backslash without x
        // and two hex digits is copied as it stands.
        if (printed.at(i) == '\\' && i + 3 < printed.size() && printed.at(i + 1) == 'x') {
            bool ok = false;
            const int value = printed.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(value));
                // Skips the x and both digits; the loop's ++i steps past the last one, so \x41
                // becomes the single byte 0x41.
                i += 3;
                continue;
            }
        }
        bytes.append(printed.at(i));
    }
    // Converts the raw bytes to a QString through Qt's local 8-bit file-name encoding.
    return QFile::decodeName(bytes);
}

} // namespace

namespace GioTrash {

QList<Item> list()
{
    const Run run = gio({QStringLiteral("trash"), QStringLiteral("--list")});
    if (!run.succeeded) {
        ADD_FAILURE() << "gio trash --list: " << run.errors.toStdString();
        return {};
    }
    QList<Item> items;
    for (const QByteArray& line : run.output.split('\n')) {
        // Each line is a URI, a tab and the original path; lines with no tab, such as the empty
        // one after the final newline, are skipped.
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            continue;
        const QByteArray path = line.mid(tab + 1);
        // gio prints "(null)" for an entry with no original path; that becomes an empty
        // originalPath.
        items.append({QString::fromUtf8(line.left(tab)), path == "(null)" ? QString() : unescape(path)});
    }
    return items;
}

QList<Item> itemsFrom(const QString& path)
{
    QList<Item> found;
    for (const Item& item : list())
        if (item.originalPath == path)
            found.append(item);
    return found;
}

QString restore(const Item& item)
{
    // --no-target-directory makes originalPath the destination name itself rather than a folder to
    // move into.
    const Run run = gio({QStringLiteral("move"), QStringLiteral("--no-target-directory"), item.uri, item.originalPath});
    return run.succeeded ? QString() : run.errors;
}

} // namespace GioTrash
