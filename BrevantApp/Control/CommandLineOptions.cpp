/*
 * Turns the argument list into one CommandLineOptions value that says how this run should proceed,
 * without printing or exiting itself. parse() lets QCommandLineParser split options from plain
 * words, then checks the words against the command table and the combinations of options. A
 * mistake comes back as a value too, with its mode and message set, so the caller handles every
 * outcome alike. The table serves both directions, from command to name and back, which keeps the
 * two lookups in agreement.
 */
#include "BrevantApp/Control/CommandLineOptions.h"

#include <QCommandLineParser>
#include <array>
#include <utility>

namespace BrevantApp {

namespace {

using Command = CommandLineOptions::Command;

// A command without a row here has an empty commandName() and is unknown to parse(). The array
// size has to grow with the list, and must not exceed it, or the spare rows would hold null names.
constexpr std::array<std::pair<Command, const char*>, 7> commandNames = {{
    {Command::status, "status"},
    {Command::start, "start"},
    {Command::stop, "stop"},
    {Command::restart, "restart"},
    {Command::check, "check"},
    {Command::show, "show"},
    {Command::quit, "quit"},
}};

// Leaves the other fields at their defaults, so only mode and error carry meaning in the result.
CommandLineOptions usageError(const QString& error)
{
    CommandLineOptions options;
    options.mode = CommandLineOptions::Mode::usageError;
    options.error = error;
    return options;
}

// The options every Qt application understands. QApplication reads them from argv itself
// (a desktop run hands argv on unchanged), so here they are only known, never commands
// and never errors: `quorel -platform offscreen --hidden`, `quorel -style Fusion` and a
// session manager's `quorel -session ID` start Quorel as they start any Qt program.
struct QtOption {
    // Without the leading dash, as QCommandLineOption expects it.
    const char* name;
    // Decides whether the next argument belongs to the option. Were it false for platform,
    // `-platform offscreen` would leave "offscreen" as a plain word, and parse() would report it
    // as an unknown command.
    bool takesValue;
};
constexpr std::array<QtOption, 24> qtOptions = {{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"icon", true},
    {"visual", true},
    {"dialogs", true},
    {"fontengine", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
}};

QList<QCommandLineOption> qtStandardOptions()
{
    QList<QCommandLineOption> options;
    for (const QtOption& option : qtOptions) {
        QCommandLineOption known(QString::fromLatin1(option.name));
        // A value name is what makes QCommandLineOption expect a value; the text itself is not
        // shown, as the option is hidden from help.
        if (option.takesValue) {
            known.setValueName(QStringLiteral("value"));
        }
        known.setFlags(QCommandLineOption::HiddenFromHelp);
        options << known;
    }
    return options;
}

} // namespace

QString CommandLineOptions::commandName(Command command)
{
    for (const auto& [value, name] : commandNames) {
        if (value == command) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

// The match is exact and case-sensitive: "stop" gives Command::stop, while "Stop" and an empty
// name give nullopt.
std::optional<CommandLineOptions::Command> CommandLineOptions::commandNamed(const QString& name)
{
    for (const auto& [value, text] : commandNames) {
        if (name == QLatin1String(text)) {
            return value;
        }
    }
    return std::nullopt;
}

// parse() accepts a second word only for these commands.
bool CommandLineOptions::takesForwarder(Command command)
{
    return command == Command::start || command == Command::stop || command == Command::restart ||
           command == Command::check;
}

// Written as an exclusion: a command added to the enum counts as printing the status, and so
// accepts --json, unless it is named here.
bool CommandLineOptions::reportsStatus(Command command)
{
    return command != Command::show && command != Command::quit;
}

QString CommandLineOptions::versionText()
{
    // The two literals are joined at compile time, so QUOREL_VERSION has to expand to a string
    // literal.
    return QStringLiteral("quorel " QUOREL_VERSION);
}

QString CommandLineOptions::helpText()
{
    // Fixed text, not derived from the parser's options or from commandNames: a change to either
    // needs the matching edit here.
    return QStringLiteral("Usage: quorel [--hidden | --headless]\n"
                          "       quorel COMMAND [NAME] [--json]\n"
                          "\n"
                          "Keeps a local port forwarder to a moving iSCSI target running.\n"
                          "\n"
                          "Options (Qt's own, such as -platform, -style or -reverse, are accepted too):\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n"
                          "  --hidden       Start in the system tray without showing the window (the window\n"
                          "                 is shown anyway when there is no tray).\n"
                          "  --headless     Run the forwarding service without window and tray (for a\n"
                          "                 machine without a desktop session, or a systemd user unit).\n"
                          "  --json         With status, start, stop, restart and check: print the status\n"
                          "                 as one JSON object.\n"
                          "\n"
                          "Commands for the running Quorel of this user:\n"
                          "  status         Print the status of every forwarder.\n"
                          "  start [NAME]   Start forwarding, then print the status.\n"
                          "  stop [NAME]    Stop forwarding, then print the status.\n"
                          "  restart [NAME] Restart forwarding, then print the status.\n"
                          "  check [NAME]   Check the target and the forwarder now, then print the status.\n"
                          "                 With NAME only that forwarder, without it every forwarder.\n"
                          "  show           Open the window.\n"
                          "  quit           Stop forwarding and quit Quorel.\n"
                          "\n"
                          "Exit status: 0 success, 1 a wanted forwarder failed or the command could not be\n"
                          "carried out, 2 bad command line or no forwarder of that NAME, 3 Quorel is not\n"
                          "running.\n");
}

// The order of the checks decides which answer wins when several apply: parser errors, surplus
// words, help, version, then the command and its options, and last the options that start Quorel.
CommandLineOptions CommandLineOptions::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // No option clusters: "-hv" is a mistake, not two options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption hidden(QStringLiteral("hidden"));
    const QCommandLineOption headless(QStringLiteral("headless"));
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({help, version, hidden, headless, json});
    // These names have to differ from the ones added above, because the parser refuses an option
    // whose name is already taken.
    parser.addOptions(qtStandardOptions());
    // parse() reports an unknown option or a missing value by returning false, where process()
    // would print and end the program. As this comes before help is looked at, `quorel --help
    // --bogus` is a usage error.
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }

    const QStringList positional = parser.positionalArguments();
    // An unknown word only gives nullopt at this point; its error waits until after help and
    // version, so `quorel bogus --help` still shows the help.
    const auto named = positional.isEmpty() ? std::nullopt : commandNamed(positional.front());
    // `quorel stop disk1` has two words and a command that takes a name, so it passes. `quorel
    // status disk1` and `quorel stop disk1 disk2` do not, and are refused just below.
    const bool namesForwarder = positional.size() == 2 && named && takesForwarder(*named);
    if (positional.size() > 1 && !namesForwarder) {
        return usageError(
            QStringLiteral("Only one command at a time: %1").arg(positional.join(QLatin1Char(' '))));
    }
    // Help and version win over everything else, as users expect of them.
    if (parser.isSet(help)) {
        CommandLineOptions options;
        options.mode = Mode::help;
        return options;
    }
    if (parser.isSet(version)) {
        CommandLineOptions options;
        options.mode = Mode::version;
        return options;
    }

    CommandLineOptions options;
    if (!positional.isEmpty()) {
        const auto command = commandNamed(positional.front());
        // Users who type the option's name as a word get pointed at the option, not the
        // whole usage.
        if (positional.front() == QLatin1String("help") || positional.front() == QLatin1String("version")) {
            CommandLineOptions hint;
            // Neither word is in commandNames, so this has to come before the unknown-command
            // check. Only the word alone gets here: `quorel help stop` was already refused for its
            // second word.
            hint.mode = Mode::hint;
            hint.error = QStringLiteral("%1 is an option: run quorel --%1").arg(positional.front());
            return hint;
        }
        // Everything below dereferences command and relies on this return.
        if (!command) {
            return usageError(QStringLiteral("Unknown command: %1").arg(positional.front()));
        }
        if (parser.isSet(hidden) || parser.isSet(headless)) {
            return usageError(QStringLiteral("--hidden and --headless start Quorel; they take no command"));
        }
        if (parser.isSet(json) && !reportsStatus(*command)) {
            return usageError(QStringLiteral("--json goes with a command that prints the status"));
        }
        options.mode = Mode::command;
        options.command = *command;
        options.json = parser.isSet(json);
        if (namesForwarder) {
            // An empty forwarder means all of them, so `quorel stop ""`, perhaps from an unset
            // shell variable, would otherwise stop every forwarder.
            if (positional.at(1).isEmpty()) {
                return usageError(QStringLiteral("A forwarder's name is not empty"));
            }
            options.forwarder = positional.at(1);
        }
        return options;
    }
    // Reached only without a command, so there is no status for --json to format.
    if (parser.isSet(json)) {
        return usageError(QStringLiteral("--json goes with a command that prints the status"));
    }
    if (parser.isSet(hidden) && parser.isSet(headless)) {
        return usageError(QStringLiteral("--hidden and --headless exclude each other"));
    }
    // With neither option the mode is desktop and hidden stays false. Since the two exclude each
    // other, hidden is true only in desktop mode.
    options.mode = parser.isSet(headless) ? Mode::headless : Mode::desktop;
    options.hidden = parser.isSet(hidden);
    return options;
}

} // namespace BrevantApp
