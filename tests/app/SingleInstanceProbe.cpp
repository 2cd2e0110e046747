// Runs the single-instance guard over the folder given as its first argument:
// the first start prints "primary" and then "show" for each later start; a
// later start prints "notified" (exit 0), or waits while the first quits and
// then prints "primary". On SIGTERM the first prints "quitting", stops
// answering and exits after the milliseconds given as its second argument
// (0 when absent), as the app does while its last write ends.
#include "app/QuitSignals.h"
#include "app/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SingleInstanceGuard guard(QCoreApplication::arguments().value(1));
    if (guard.claimOrHandOver() == SingleInstanceGuard::Start::handedOver) {
        std::printf("notified\n");
        return 0;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    QObject::connect(&guard, &SingleInstanceGuard::showRequested, [] {
        std::printf("show\n");
        std::fflush(stdout);
    });
    QuitSignals quitSignals;
    const int quitDelayMs = QCoreApplication::arguments().value(2).toInt();
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, [&] {
        guard.stopAnswering();
        std::printf("quitting\n");
        std::fflush(stdout);
        QTimer::singleShot(quitDelayMs, [] { QCoreApplication::exit(0); });
    });
    const int status = app.exec();
    guard.release();
    return status;
}
