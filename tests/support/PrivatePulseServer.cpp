/*
 * Runs a sound server of a test's own in a temporary folder. Its environment and folders are set
 * up once, in the constructor. start picks the PulseAudio or the PipeWire path by asking the
 * shared server which kind it is. Both paths start programs through launch, which keeps every
 * QProcess in m_processes in the order started, so stop and kill can end them newest first. A
 * failed start calls stop, so a half-started server leaves no process running. pactl and answers
 * always talk to this server's own socket.
 */
#include "support/PrivatePulseServer.h"

#include "support/PulseTestTools.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <ranges>

PrivatePulseServer::PrivatePulseServer(const QStringList& configLines)
    : m_configLines(configLines)
{
    // The launched programs start from the test process's own environment, so PATH and the rest
    // still reach them.
    m_environment = QProcessEnvironment::systemEnvironment();
    // Off the shared session bus and display: the shared test server already
    // holds the sound server's bus names there, and a second one would refuse
    // to start.
    m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_environment.remove(QStringLiteral("DISPLAY"));
    // With PULSE_SERVER gone, no launched program is pointed at the shared server.
    m_environment.remove(QStringLiteral("PULSE_SERVER"));
    // Both servers put their socket in the PulseAudio runtime folder.
    m_environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime/pulse")));
    m_environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
    for (const char* folder : {"runtime", "state", "config"})
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    // Under PipeWire this folder becomes XDG_RUNTIME_DIR, which the base directory specification
    // requires to be open to its owner only.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

PrivatePulseServer::~PrivatePulseServer()
{
    stop();
}

QString PrivatePulseServer::socketPath() const
{
    // The socket lies in the folder given as PULSE_RUNTIME_PATH above, under the name native.
    return m_dir.filePath(QStringLiteral("runtime/pulse/native"));
}

QString PrivatePulseServer::address() const
{
    return QStringLiteral("unix:") + socketPath();
}

bool PrivatePulseServer::start()
{
    // Stopping first means a second start leaves none of the first run's processes running and
    // removes the old socket file.
    stop();
    const bool started = PulseTestTools::isPipeWire() ? startPipeWire() : startPulseAudio();
    if (!started)
        stop();
    return started;
}

bool PrivatePulseServer::startPulseAudio()
{
    // The constructor does not make runtime/pulse, so it is made here before the daemon binds its
    // socket.
    QDir().mkpath(QFileInfo(socketPath()).path());
    // The file is written anew at every start: the socket line, then every configuration line. A
    // restart therefore applies them again.
    QFile config(m_dir.filePath(QStringLiteral("pulse.pa")));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n")
                     .arg(socketPath())
                     .toUtf8());
    for (const QString& line : m_configLines)
        config.write((line + QLatin1Char('\n')).toUtf8());
    config.close();
    // -n skips the default configuration, so the daemon has only the modules this file loads. An
    // exit-idle time of -1 keeps it running with no clients.
    return launch(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--log-level=error"), QStringLiteral("--log-target=stderr")})
        && TestEnvironment::waitUntil([this] { return answers(); }, 10000);
}

bool PrivatePulseServer::startPipeWire()
{
    // These XDG folders point PipeWire, WirePlumber and pipewire-pulse at the temporary folder for
    // their sockets, state and configuration.
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("state")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // The session manager needs a session bus; a private one keeps it off the shared server's.
    const QString bus = m_dir.filePath(QStringLiteral("bus"));
    if (!launch(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--address=unix:path=") + bus,
                                                QStringLiteral("--nofork"), QStringLiteral("--nopidfile")})
        || !TestEnvironment::waitUntil([&] { return QFile::exists(bus); }, 5000))
        return false;
    // The bus address is exported only after its socket file exists, because the programs started
    // next read it from the environment.
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    const QString core = m_dir.filePath(QStringLiteral("runtime/pipewire-0"));
    // pipewire-0 is the core's socket. The session manager and the PulseAudio service start only
    // once it exists.
    if (!launch(QStringLiteral("pipewire"), {}) || !TestEnvironment::waitUntil([&] { return QFile::exists(core); }, 5000))
        return false;
    if (!launch(QStringLiteral("wireplumber"), {}) || !launch(QStringLiteral("pipewire-pulse"), {})
        || !TestEnvironment::waitUntil([this] { return answers(); }, 10000))
        return false;
    // The service makes a silent output whenever there is none; a test server
    // has exactly the devices its lines make.
    if (!pactl({QStringLiteral("unload-module"), QStringLiteral("module-always-sink")}))
        return false;
    // Here each configuration line is run as a pactl command, its words as arguments. For example,
    // "load-module module-null-sink sink_name=x" runs as pactl load-module …. Any line that fails
    // ends start with false.
    for (const QString& line : m_configLines) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A device just loaded reaches the server's list a moment later (later
        // still while the session manager starts GVfs on its bus).
        const bool namesNewDevice = words.value(0).startsWith(QLatin1String("set-default-"));
        // A line such as "set-default-sink test_sink" is retried for up to 5 s. Every other line
        // runs once.
        if (!(namesNewDevice ? TestEnvironment::waitUntil([&] { return pactl(words); }, 5000) : pactl(words)))
            return false;
    }
    return true;
}

bool PrivatePulseServer::launch(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
    // The server's error output goes to the test's own, and its standard output is dropped.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, arguments);
    const bool started = process->waitForStarted(5000);
    // The process is kept even when it did not start, so stop still goes over it and skips it as
    // not running.
    m_processes.push_back(std::move(process));
    return started;
}

void PrivatePulseServer::stop()
{
    // The sound server first, its bus last.
    for (const std::unique_ptr<QProcess>& process : std::views::reverse(m_processes)) {
        if (process->state() == QProcess::NotRunning)
            continue;
        // Each process gets SIGTERM first and SIGKILL after 5 s. Ending them newest first ends the
        // servers before the bus they use.
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
    m_processes.clear();
    // Only stop removes the socket file, so the next start can create it again at the same path.
    // kill leaves it behind.
    QFile::remove(socketPath());
}

void PrivatePulseServer::kill()
{
    for (const std::unique_ptr<QProcess>& process : std::views::reverse(m_processes)) {
        process->kill();
        process->waitForFinished(5000);
    }
    m_processes.clear();
}

void PrivatePulseServer::freeze()
{
    // Each process is signalled in the order it was started.
    for (const std::unique_ptr<QProcess>& process : m_processes)
        ::kill(static_cast<pid_t>(process->processId()), SIGSTOP);
}

void PrivatePulseServer::resume()
{
    for (const std::unique_ptr<QProcess>& process : m_processes)
        ::kill(static_cast<pid_t>(process->processId()), SIGCONT);
}

bool PrivatePulseServer::pactl(const QStringList& arguments) const
{
    QProcess pactl;
    // pactl gets the system environment rather than m_environment. PULSE_SERVER alone points it at
    // this server, while the XDG folders stay the test's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), address());
    pactl.setProcessEnvironment(environment);
    pactl.setStandardOutputFile(QProcess::nullDevice());
    pactl.start(QStringLiteral("pactl"), arguments);
    // This is true only when pactl exits normally with code 0 within 5 s.
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

bool PrivatePulseServer::answers() const
{
    return pactl({QStringLiteral("info")});
}
