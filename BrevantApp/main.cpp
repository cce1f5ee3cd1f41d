#include "BrevantApp/AppComposition.h"
#include "BrevantApp/BrevantApplication.h"
#include "BrevantApp/Control/CommandLineOptions.h"
#include "BrevantApp/Control/ControlClient.h"
#include "BrevantApp/Control/RemoteCommand.h"
#include "BrevantApp/Control/SingleInstance.h"
#include "BrevantApp/Control/UserRuntimeDirectory.h"
#include "BrevantApp/HeadlessService.h"
#include "BrevantApp/Service/AppLocations.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantApp/Service/UnixSignalWatcher.h"
#include "BrevantApp/SessionBusProbe.h"
#include "BrevantApp/Texts/InterfaceLanguage.h"
#include "BrevantCore/Logging/JournalStreamMirror.h"
#include "BrevantCore/Support/PrivateDirectory.h"

#include <QApplication>
#include <QLocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <future>
#include <optional>

namespace {

using BrevantApp::CommandLineOptions;
using BrevantApp::SingleInstance;

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// AppLocations ends the program without a home folder to put the files in; a command line
// tool says so and exits instead.
bool hasFileLocations()
{
    const auto absolute = [](const char* name) {
        return qEnvironmentVariable(name).startsWith(QLatin1Char('/'));
    };
    if (!qEnvironmentVariableIsEmpty("HOME") || (absolute("XDG_CONFIG_HOME") && absolute("XDG_STATE_HOME"))) {
        return true;
    }
    print(stderr,
          QStringLiteral("quorel: HOME is not set: there is no folder for Quorel's configuration and log\n"));
    return false;
}

QString lockFolder()
{
    return QString::fromStdString(BrevantApp::AppLocations::current().configFile.parent_path().string());
}

// How this run meets an instance that already runs.
enum class Launch {
    // A service unit: a second service is an error.
    headless,
    // The user opened Quorel: the running one shows its window.
    shown,
    // The autostart entry (which may fire twice): the running one is left as it is, its
    // window shown or not, and this run ends as beside any running service.
    hidden,
};

// The instance lock for a run of the service. Nothing when this run must end; the value
// then is the exit status.
std::optional<int> claimInstance(SingleInstance& instance, Launch launch)
{
    switch (instance.claim(std::chrono::seconds(3), launch == Launch::shown)) {
    case SingleInstance::Outcome::primary:
        return std::nullopt;
    case SingleInstance::Outcome::handedOver:
        return 0;
    case SingleInstance::Outcome::alreadyRunning:
    case SingleInstance::Outcome::unreachable:
        print(stderr,
              QStringLiteral("quorel: %1; not starting a second service\n").arg(instance.failureText()));
        return 1;
    case SingleInstance::Outcome::noSafeLock:
        // There is no first service: what is wrong is the folder or the lock itself.
        print(stderr, QStringLiteral("quorel: %1\n").arg(instance.failureText()));
        return 1;
    }
    return 1;
}

// The private config folder, where the lock lives, before anything else is built.
std::optional<int> ensureLockFolder(const QString& folder)
{
    try {
        BrevantCore::PrivateDirectory::ensure(folder.toStdString());
    } catch (const std::exception& error) {
        print(stderr, QStringLiteral("quorel: %1\n").arg(QString::fromLocal8Bit(error.what())));
        return 1;
    }
    return std::nullopt;
}

// The window, the tray and the notifications speak one language from the first text on:
// the one set in the config, else the desktop's.
void chooseLanguage()
{
    using BrevantApp::InterfaceLanguage;
    const QString setting = InterfaceLanguage::settingIn(BrevantApp::AppLocations::current().configFile);
    InterfaceLanguage::install(InterfaceLanguage::choose(setting, QLocale::system().uiLanguages()));
}

// How long the session bus has to answer a greeting before Quorel goes on without it.
constexpr std::chrono::seconds sessionBusBound{2};

int runHeadless(int argc, char** argv)
{
    // Greeted beside the claim, so a bus that hangs costs the start-up no more than the bound.
    const std::string busAddress = BrevantApp::SessionBusProbe::address();
    auto busVerdict = std::async(std::launch::async, [busAddress] {
        return BrevantApp::SessionBusProbe::greetFound(busAddress, sessionBusBound);
    });
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("Quorel");
    const QString folder = lockFolder();
    if (const auto status = ensureLockFolder(folder)) {
        return *status;
    }
    SingleInstance instance(folder, BrevantApp::UserRuntimeDirectory::path());
    if (const auto status = claimInstance(instance, Launch::headless)) {
        return *status;
    }
    if (BrevantApp::UnixSignalWatcher::hasPendingSignal()) {
        return 0; // asked to quit before anything was started
    }
    BrevantApp::SessionBusProbe::apply(busAddress, busVerdict.get());
    chooseLanguage();
    // The service part of the object graph alone, from the user's locations; under systemd
    // its log lines go to the journal as well.
    BrevantApp::HeadlessService service(
        BrevantApp::AppComposition::makeService(BrevantApp::AppLocations::current(),
                                                BrevantCore::JournalStreamMirror::forStandardError()),
        instance);
    return QCoreApplication::exec();
}

int runDesktop(int argc, char** argv, bool hidden)
{
    // Without any display (a server, an ssh session) the forwarder is still wanted; the
    // window then simply has nowhere to appear.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The platform integration, the tray and the notifications all reach the session bus
    // synchronously on first use: it is settled before any of them exists.
    BrevantApp::SessionBusProbe::settle(sessionBusBound);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quorel");
    QApplication::setApplicationVersion(QStringLiteral(QUOREL_VERSION));
    QGuiApplication::setDesktopFileName("com.norvane.brevant");
    // Quorel lives on in the tray with its window closed; only quitting ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before the model exists: a second launch only hands over to the first and ends.
    const QString folder = lockFolder();
    if (const auto status = ensureLockFolder(folder)) {
        return *status;
    }
    SingleInstance instance(folder, BrevantApp::UserRuntimeDirectory::path());
    if (const auto status = claimInstance(instance, hidden ? Launch::hidden : Launch::shown)) {
        return *status;
    }
    if (BrevantApp::UnixSignalWatcher::hasPendingSignal()) {
        return 0; // asked to quit before anything was started
    }
    chooseLanguage();
    BrevantApp::BrevantApplication::Options options;
    options.hidden = hidden;
    // The whole object graph, from the user's locations.
    const auto locations = BrevantApp::AppLocations::current();
    BrevantApp::BrevantApplication brevant(BrevantApp::AppComposition::makeService(locations),
                                           BrevantApp::AppComposition::makeLaunchAgentManager(locations),
                                           &instance, options);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // Read before anything is built: a bad command line touches no file and no instance.
    const CommandLineOptions options = CommandLineOptions::parse(arguments);
    const bool needsFiles = options.mode == CommandLineOptions::Mode::command ||
                            options.mode == CommandLineOptions::Mode::headless ||
                            options.mode == CommandLineOptions::Mode::desktop;
    if (needsFiles && !hasFileLocations()) {
        return 1;
    }
    switch (options.mode) {
    case CommandLineOptions::Mode::help:
        print(stdout, CommandLineOptions::helpText());
        return 0;
    case CommandLineOptions::Mode::version:
        print(stdout, CommandLineOptions::versionText() + QLatin1Char('\n'));
        return 0;
    case CommandLineOptions::Mode::usageError:
        print(stderr, QStringLiteral("quorel: %1\n\n").arg(options.error) + CommandLineOptions::helpText());
        return 2;
    case CommandLineOptions::Mode::hint:
        print(stderr, QStringLiteral("quorel: %1\n").arg(options.error));
        return 2;
    case CommandLineOptions::Mode::command: {
        QCoreApplication application(argc, argv);
        return BrevantApp::RemoteCommand::run(options, lockFolder(), stdout, stderr,
                                              BrevantApp::ControlClient::defaultTimeout);
    }
    case CommandLineOptions::Mode::headless:
    case CommandLineOptions::Mode::desktop:
        break;
    }
    // Before anything that can wait (the instance lock, the display, the session bus): a
    // quit signal from then on stops the forwarder and ends with status 0, however early or
    // late it comes.
    BrevantApp::UnixSignalWatcher::catchForLife({SIGTERM, SIGINT, SIGHUP});
    if (options.mode == CommandLineOptions::Mode::headless) {
        return runHeadless(argc, argv);
    }
    return runDesktop(argc, argv, options.hidden);
}
