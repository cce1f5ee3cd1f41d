#include "TestEnvironment.h"

#include "BrevantApp/AppWindowPresenter.h"

#include <QMenu>
#include <QWidget>
#include <memory>
#include <vector>

namespace Presenter = BrevantApp::AppWindowPresenter;

namespace {

// "window:Title", "tool:Title", "menu", "focusless:Title" (the shape of the XEmbed tray
// icon's own window).
std::unique_ptr<QWidget> makeWindow(const QString& description)
{
    const QString kind = description.section(':', 0, 0);
    const QString title = description.section(':', 1);
    std::unique_ptr<QWidget> widget;
    if (kind == "menu") {
        widget = std::make_unique<QMenu>();
    } else if (kind == "tool") {
        widget = std::make_unique<QWidget>(nullptr, Qt::Tool);
    } else if (kind == "focusless") {
        widget = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                        Qt::WindowDoesNotAcceptFocus);
    } else {
        widget = std::make_unique<QWidget>();
    }
    widget->setWindowTitle(title);
    widget->resize(200, 150);
    widget->show();
    return widget;
}

} // namespace

// Which window the tray menu raises, and what raising does to it.
class AppWindowPresenterTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheMainWindow_data()
    {
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<int>("expected");
        QTest::newRow("the window titled Quorel, though created later")
            << QStringList{"window:Notes", "focusless:", "window:Quorel"} << 2;
        QTest::newRow("retitled: the first regular window")
            << QStringList{"window:Notes", "window:Other"} << 0;
        QTest::newRow("menus, tool and tray windows are passed over")
            << QStringList{"menu", "tool:Palette", "focusless:", "window:Notes"} << 3;
        QTest::newRow("nothing but a menu") << QStringList{"menu"} << -1;
        QTest::newRow("no window at all") << QStringList{} << -1;
    }
    void findsTheMainWindow()
    {
        QFETCH(QStringList, windows);
        QFETCH(int, expected);
        std::vector<std::unique_ptr<QWidget>> created;
        for (const QString& description : windows) {
            created.push_back(makeWindow(description));
        }
        QWidget* const found = Presenter::mainWindow();
        QCOMPARE(found, expected < 0 ? nullptr : created[std::size_t(expected)].get());
    }

    void showsAndUnminimisesTheWindow_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("closed") << false;
        QTest::newRow("minimised") << true;
    }
    void showsAndUnminimisesTheWindow()
    {
        QFETCH(bool, minimised);
        QWidget window;
        window.setWindowTitle("Quorel");
        if (minimised) {
            window.showMinimized();
        }
        int opened = 0;
        Presenter::showMainWindow([&] {
            ++opened;
            window.show();
        });
        QCOMPARE(opened, 1);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void repeatsTheRaiseForALateWindowManager()
    {
        QWidget window;
        window.setWindowTitle("Quorel");
        Presenter::showMainWindow([&] { window.show(); });
        // As if the window manager minimised it again right after mapping it.
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isMinimized(), 5000);
    }

    // Off Wayland a launcher's token means nothing; it is dropped and never left in the
    // environment, where the forwarder would inherit it.
    void anActivationTokenIsNeverLeftBehind()
    {
        QWidget window;
        window.setWindowTitle("Quorel");
        Presenter::showMainWindow([&] { window.show(); }, QStringLiteral("token-1"));
        QVERIFY(window.isVisible());
        QCOMPARE(Presenter::pendingActivationToken(), QString());
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }

    void aWindowClosedMeanwhileStaysClosed()
    {
        QWidget window;
        window.setWindowTitle("Quorel");
        Presenter::showMainWindow([&] { window.show(); });
        window.close();
        // Past both repeats.
        QTest::qWait(500);
        QVERIFY(!window.isVisible());
    }
};

QUOREL_APP_TEST_MAIN(AppWindowPresenterTest)
#include "AppWindowPresenterTest.moc"
