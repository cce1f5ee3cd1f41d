#include "TestEnvironment.h"

#include "BrevantApp/AppComposition.h"
#include "BrevantApp/BrevantApplication.h"
#include "BrevantApp/MainWindow.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantApp/Views/MenuBarView.h"

#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <memory>

using BrevantApp::BrevantApplication;

namespace {

// The application as main builds it, at this test's locations.
std::unique_ptr<BrevantApplication> makeApplication(BrevantApplication::Options options = {})
{
    const auto locations = BrevantApp::AppLocations::current();
    return std::make_unique<BrevantApplication>(BrevantApp::AppComposition::makeService(locations),
                                                BrevantApp::AppComposition::makeLaunchAgentManager(locations),
                                                nullptr, options);
}

} // namespace

// The application shell on the real model (in this test's own temporary home): the window
// is built only when first shown, a hidden start shows nothing while a tray could still
// appear, and without any tray the window comes up after all.
class BrevantApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QSKIP("this platform has a tray; these cases are about having none");
        }
    }

    void aNormalStartShowsTheWindow()
    {
        auto application = makeApplication();
        QVERIFY(application->hasMainWindow());
        QVERIFY(application->mainWindow().isVisible());
    }

    void aHiddenStartBuildsNoWindowUntilTheTrayHasHadItsChance()
    {
        BrevantApplication::Options options;
        options.hidden = true;
        options.trayHostGrace = std::chrono::milliseconds(300);
        QElapsedTimer sinceStart;
        sinceStart.start();
        auto application = makeApplication(options);
        QVERIFY(!application->hasMainWindow());
        // No tray host turned up: the window is shown so Quorel stays reachable, but not before
        // the grace was over (less the 5% a coarse timer may fire early). Timed from before the
        // start, so a slow machine can only make it later, never fail the test.
        QTRY_VERIFY_WITH_TIMEOUT(application->hasMainWindow(), 30000);
        QVERIFY2(sinceStart.elapsed() >= 285, qPrintable(QString::number(sinceStart.elapsed()) + " ms"));
        QVERIFY(application->mainWindow().isVisible());
    }

    void showingTheWindowBuildsItOnce()
    {
        BrevantApplication::Options options;
        options.hidden = true;
        options.trayHostGrace = std::chrono::hours(1);
        auto application = makeApplication(options);
        QVERIFY(!application->hasMainWindow());
        application->showMainWindow();
        QVERIFY(application->hasMainWindow());
        BrevantApp::MainWindow* first = &application->mainWindow();
        QVERIFY(first->isVisible());
        first->close();
        application->showMainWindow();
        QCOMPARE(&application->mainWindow(), first);
        QVERIFY(first->isVisible());
    }

    // The tray icon's click: shows a hidden window, hides the one in front, brings forward
    // one that is minimised.
    void clickingTheTrayIconTogglesTheWindow()
    {
        BrevantApplication::Options options;
        options.hidden = true;
        options.trayHostGrace = std::chrono::hours(1);
        auto application = makeApplication(options);
        QSystemTrayIcon& icon = application->menuBar().trayIcon();
        const auto click = [&] { emit icon.activated(QSystemTrayIcon::Trigger); };

        click();
        BrevantApp::MainWindow& window = application->mainWindow();
        QVERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&window));
        click();
        QVERIFY(!window.isVisible());
        click();
        QVERIFY(window.isVisible());
        window.showMinimized();
        click();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }
};

QUOREL_APP_TEST_MAIN(BrevantApplicationTest)
#include "BrevantApplicationTest.moc"
