#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace BrevantApp {

// What the command line asks of this run of quorel, read with QCommandLineParser before
// anything else is built: a bad command line is answered without touching the
// configuration, the log or the running instance.
struct CommandLineOptions {
    enum class Mode {
        // The tray application (with its window unless `hidden`).
        desktop,
        // The service alone: no window, no tray.
        headless,
        // A command for the running instance.
        command,
        help,
        version,
        // The command line cannot be understood; `error` says why.
        usageError,
        // A likely slip ("quorel help"): `error` is the one line that points at the option.
        hint,
    };
    enum class Command { status, start, stop, restart, check, show, quit };

    Mode mode = Mode::desktop;
    bool hidden = false;
    Command command = Command::status;
    // Status as one JSON object instead of plain lines.
    bool json = false;
    // With start, stop, restart and check: the one forwarder meant (by name); empty: all.
    QString forwarder;
    QString error;

    // arguments: the whole command line, the program's name first.
    static CommandLineOptions parse(const QStringList& arguments);
    // The usage text printed by --help and after a usage error.
    static QString helpText();
    // "quorel 0.1.0"
    static QString versionText();

    // The command's name on the command line and in the control protocol.
    static QString commandName(Command command);
    static std::optional<Command> commandNamed(const QString& name);
    // Whether the command's answer is the service status (and so may be --json).
    static bool reportsStatus(Command command);
    // Whether the command may name one forwarder (start, stop, restart, check).
    static bool takesForwarder(Command command);
};

} // namespace BrevantApp
