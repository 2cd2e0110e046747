// Runs the single-instance guard over the folder given as its first argument:
// the first start prints "primary" and then "show" for each later start; a
// later start prints "notified" (exit 0), or waits while the first quits and
// then prints "primary", or prints "unreachable" (exit 1) when the first does
// not answer. On SIGTERM the first prints "quitting", stops answering and,
// with its event loop ended, keeps its main thread busy for the milliseconds
// given as its second argument (0 when absent) before it lets go, as the app
// does while its last write ends.
#include "app/QuitSignals.h"
#include "app/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SingleInstanceGuard guard(QCoreApplication::arguments().value(1));
    switch (guard.claimOrHandOver()) {
    case SingleInstanceGuard::Start::first:
        break;
    case SingleInstanceGuard::Start::handedOver:
        std::printf("notified\n");
        return 0;
    case SingleInstanceGuard::Start::unreachable:
        std::printf("unreachable\n");
        return 1;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    QObject::connect(&guard, &SingleInstanceGuard::showRequested, [] {
        std::printf("show\n");
        std::fflush(stdout);
    });
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, [&] {
        guard.stopAnswering();
        std::printf("quitting\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    const int status = app.exec();
    QThread::msleep(QCoreApplication::arguments().value(2).toULong());
    guard.release();
    return status;
}
