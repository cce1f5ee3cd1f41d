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
    // The window the application holds is the one raised, whatever else is open: another
    // window titled "Quorel", menus, tool and tray windows made before it.
    void raisesTheWindowItIsGiven_data()
    {
        QTest::addColumn<QStringList>("others");
        QTest::newRow("another window titled Quorel, made first")
            << QStringList{"window:Quorel", "focusless:"};
        QTest::newRow("menus, tool and tray windows") << QStringList{"menu", "tool:Palette", "focusless:"};
        QTest::newRow("nothing else") << QStringList{};
    }
    void raisesTheWindowItIsGiven()
    {
        QFETCH(QStringList, others);
        std::vector<std::unique_ptr<QWidget>> created;
        for (const QString& description : others) {
            created.push_back(makeWindow(description));
        }
        QWidget held;
        held.setWindowTitle("Notes");
        held.resize(200, 150);
        Presenter::showMainWindow(held);
        QVERIFY(held.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &held, 5000);
        for (const auto& other : created) {
            QVERIFY(QApplication::activeWindow() != other.get());
        }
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
        Presenter::showMainWindow(window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void repeatsTheRaiseForALateWindowManager()
    {
        QWidget window;
        window.setWindowTitle("Quorel");
        Presenter::showMainWindow(window);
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
        Presenter::showMainWindow(window, QStringLiteral("token-1"));
        QVERIFY(window.isVisible());
        QCOMPARE(Presenter::pendingActivationToken(), QString());
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }

    void aWindowClosedMeanwhileStaysClosed()
    {
        QWidget window;
        window.setWindowTitle("Quorel");
        Presenter::showMainWindow(window);
        window.close();
        // Past both repeats.
        QTest::qWait(500);
        QVERIFY(!window.isVisible());
    }
};

QUOREL_APP_TEST_MAIN(AppWindowPresenterTest)
#include "AppWindowPresenterTest.moc"
