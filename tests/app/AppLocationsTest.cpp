/*
 * Checks which socat path is picked, where configuration, log and autostart files are placed, and
 * how the chosen socat is described to the user. Each test builds its own inputs, either stub
 * files below a temporary folder or environment variables held by a guard object, and then
 * compares the resolved paths or text. The table-driven tests take their rows from the _data slot
 * of the same name. Environment guards have to exist before the locations are resolved and last
 * until the comparisons are done.
 */
#include "TestEnvironment.h"

#include "BrevantApp/Service/AppLocations.h"
#include "BrevantApp/Texts/ForwarderExecutable.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

using BrevantApp::AppLocations;
namespace fs = std::filesystem;

namespace {

// Leaves a small stub script with exactly the given permission bits, since fs::permissions
// replaces the mode by default and the umask has no say. Missing parent folders are created, and
// an existing file is overwritten.
void writeFile(const fs::path& path, fs::perms permissions)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the content is written
    // before the mode changes below.
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, permissions);
}

// Sets or clears an environment variable for one test and puts it back afterwards.
class ScopedEnvironment {
public:
    // A null value removes the variable, while an empty but non-null one sets it to an empty
    // string. The "unset" and "empty" rows of xdgFolders depend on that difference.
    ScopedEnvironment(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name))
    {
        // Recorded before the change below. The old value alone could not tell an unset variable
        // from an empty one.
        had_ = qEnvironmentVariableIsSet(name);
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedEnvironment()
    {
        // Guards in one scope are destroyed in reverse order, so nested changes to the same
        // variable would unwind correctly too.
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char* name_;
    QByteArray old_;
    bool had_ = false;
};

} // namespace

// Where the application looks for its files and for the forwarder program.
class AppLocationsTest : public QObject {
    Q_OBJECT

private slots:
    void socatChoice_data()
    {
        QTest::addColumn<QString>("bundled");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("expected");
        // "exec" / "plain" create the file with or without execute permission, "-" creates none.
        QTest::newRow("bundled wins, exec bit not required") << "plain"
                                                             << "exec"
                                                             << "bundled";
        QTest::newRow("installed executable") << "-"
                                              << "exec"
                                              << "installed";
        QTest::newRow("installed but not executable") << "-"
                                                      << "plain"
                                                      << "fallback";
        QTest::newRow("nothing there: fallback untested") << "-"
                                                          << "-"
                                                          << "fallback";
    }
    // Runs the resolver on candidates below a fresh folder, so a socat installed on the machine
    // cannot influence the result.
    void socatChoice()
    {
        QFETCH(QString, bundled);
        QFETCH(QString, installed);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        const fs::path root = folder.path().toStdString();
        AppLocations::SocatCandidates candidates;
        candidates.bundled = root / "prefix" / "share" / "brevant" / "bin" / "socat";
        // The first installed candidate is not created in any row, so the "installed executable"
        // row also proves that the search moves on to the second entry.
        candidates.installed = {root / "missing" / "socat", root / "local" / "socat"};
        // This file is never created, yet two rows expect its path: the fallback is returned
        // without looking at the disk.
        candidates.fallback = root / "usr" / "socat";
        const auto make = [](const QString& kind, const fs::path& path) {
            if (kind == QStringLiteral("exec")) {
                writeFile(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
            } else if (kind == QStringLiteral("plain")) {
                // Read and write for the owner, no execute bit. That is enough for the bundled
                // copy but rules out an installed one.
                writeFile(path, fs::perms::owner_read | fs::perms::owner_write);
            }
        };
        make(bundled, candidates.bundled);
        make(installed, candidates.installed.back());
        const fs::path chosen = AppLocations::resolveSocatURL(candidates);
        const fs::path wanted = expected == QStringLiteral("bundled")     ? candidates.bundled
                                : expected == QStringLiteral("installed") ? candidates.installed.back()
                                                                          : candidates.fallback;
        // Compared as QString so that a mismatch prints both paths.
        QCOMPARE(QString::fromStdString(chosen.string()), QString::fromStdString(wanted.string()));
    }

    void standardCandidates()
    {
        const auto candidates = AppLocations::SocatCandidates::standard();
        const fs::path executable = AppLocations::runningExecutable();
        QVERIFY(executable.is_absolute());
        // The bundled copy is found relative to the program: /opt/x/bin/app would give
        // /opt/x/share/brevant/bin/socat, hence the two parent_path() steps.
        QCOMPARE(
            QString::fromStdString(candidates.bundled.string()),
            QString::fromStdString(
                (executable.parent_path().parent_path() / "share" / "brevant" / "bin" / "socat").string()));
        QCOMPARE(candidates.installed, std::vector<fs::path>{"/usr/local/bin/socat"});
        QCOMPARE(QString::fromStdString(candidates.fallback.string()), QStringLiteral("/usr/bin/socat"));
    }

    void xdgFolders_data()
    {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("autostart");
        QTest::newRow("set") << QByteArray("/x/conf") << QByteArray("/x/state")
                             << "/x/conf/Brevant/config.json"
                             << "/x/state/Logs/Brevant/service.log"
                             << "/x/conf/autostart";
        // HOME in the expected texts is a placeholder that xdgFolders replaces with the home
        // folder it sets.
        QTest::newRow("unset") << QByteArray() << QByteArray() << "HOME/.config/Brevant/config.json"
                               << "HOME/.local/state/Logs/Brevant/service.log"
                               << "HOME/.config/autostart";
        QTest::newRow("empty") << QByteArray("") << QByteArray("") << "HOME/.config/Brevant/config.json"
                               << "HOME/.local/state/Logs/Brevant/service.log"
                               << "HOME/.config/autostart";
        // Relative values count as unset, so the result does not depend on the working directory.
        QTest::newRow("relative is ignored")
            << QByteArray("conf") << QByteArray("state") << "HOME/.config/Brevant/config.json"
            << "HOME/.local/state/Logs/Brevant/service.log"
            << "HOME/.config/autostart";
    }
    void xdgFolders()
    {
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, config);
        QFETCH(QString, log);
        QFETCH(QString, autostart);
        // All three variables are pinned, so the values of the account running the test do not
        // leak in. The guards stay in force until the slot returns, also when a comparison fails
        // and returns early.
        ScopedEnvironment home("HOME", "/home/tester");
        ScopedEnvironment configVariable("XDG_CONFIG_HOME", configHome);
        ScopedEnvironment stateVariable("XDG_STATE_HOME", stateHome);
        const auto locations = AppLocations::current();
        const auto expand = [](QString text) { return text.replace(QStringLiteral("HOME"), "/home/tester"); };
        QCOMPARE(QString::fromStdString(locations.configFile.string()), expand(config));
        QCOMPARE(QString::fromStdString(locations.logFile.string()), expand(log));
        QCOMPARE(QString::fromStdString(locations.logsDirectory.string()),
                 QString::fromStdString(locations.logFile.parent_path().string()));
        QCOMPARE(QString::fromStdString(locations.autostartDirectory.string()), expand(autostart));
        // Two paths are accepted because the location of lsof differs between systems.
        QVERIFY(locations.lsofExecutable == "/usr/sbin/lsof" || locations.lsofExecutable == "/usr/bin/lsof");
    }

    // What the status page says about the socat in use, looked at as it is now.
    void forwarderExecutableText()
    {
        QTemporaryDir folder;
        const fs::path root = folder.path().toStdString();
        const fs::path bundled = root / "share" / "brevant" / "bin" / "socat";
        const fs::path system = root / "usr" / "bin" / "socat";
        const fs::path plainFile = root / "usr" / "bin" / "notes";
        writeFile(bundled, fs::perms::owner_all);
        writeFile(system, fs::perms::owner_all);
        writeFile(plainFile, fs::perms::owner_read | fs::perms::owner_write);
        const QString systemPath = QString::fromStdString(system.string());

        // Every call performs a new check of the path, which lets the later steps change the disk
        // and ask again.
        const auto text = [&](const fs::path& executable) {
            return BrevantApp::ForwarderExecutable::check(executable, bundled).text();
        };
        QCOMPARE(text(bundled), QStringLiteral("已内置"));
        QCOMPARE(text(system), QStringLiteral("系统 socat：") + systemPath);
        QCOMPARE(text(plainFile),
                 QStringLiteral("socat 无法执行：") + QString::fromStdString(plainFile.string()));
        // A folder usually carries execute bits, so testing the permission alone would wrongly
        // accept it.
        QCOMPARE(text(root / "usr" / "bin"), QStringLiteral("socat 无法执行：") +
                                                 QString::fromStdString((root / "usr" / "bin").string()));
        QCOMPARE(text(root / "nowhere" / "socat"), QStringLiteral("未找到 socat，请安装 socat 软件包"));
        // An empty path reads the same as a missing file.
        QCOMPARE(text({}), QStringLiteral("未找到 socat，请安装 socat 软件包"));

        // Removed while Quorel runs: the next look says so.
        fs::remove(system);
        QCOMPARE(text(system), QStringLiteral("未找到 socat，请安装 socat 软件包"));
        // No bundled copy at all: an installed socat is still the system's.
        writeFile(system, fs::perms::owner_all);
        // With an empty bundled path, the comparison with the bundled copy must not match; the
        // file was put back just above because the previous step removed it.
        QCOMPARE(BrevantApp::ForwarderExecutable::check(system, {}).text(),
                 QStringLiteral("系统 socat：") + systemPath);
    }
};

// The test class is declared in a .cpp file, so its moc output is included at the very end, after
// the full class definition.
QUOREL_APP_TEST_MAIN(AppLocationsTest)
#include "AppLocationsTest.moc"
