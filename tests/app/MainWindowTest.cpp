#include "ModelHarness.h"
#include "TestEnvironment.h"
#include <QScreen>

#include "BrevantApp/AppWindowPresenter.h"
#include "BrevantApp/MainWindow.h"
#include "BrevantApp/Views/MainWindowView.h"

#include <QPointer>
#include <QStackedWidget>

using BrevantApp::AppSection;
using BrevantApp::MainWindow;
using BrevantAppTest::ModelHarness;

Q_DECLARE_METATYPE(AppSection)

// The shell's main window: what it is, and that closing only hides it.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void isTheTitledMainWindowWithItsIcon()
    {
        ModelHarness models;
        models.startAndWait();
        MainWindow window(models.model());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), "Quorel");
        // 980 × 680, or less where the screen has less room, frame included (the offscreen
        // screen is 800 wide and frames windows with 2 px); the framed window then fits on
        // the screen, and its pages scroll.
        const QSize room = window.screen()->availableGeometry().size();
        const QSize frame = window.frameGeometry().size() - window.size();
        QCOMPARE(window.minimumSize(),
                 QSize(qMin(980, room.width() - frame.width()), qMin(680, room.height() - frame.height())));
        QVERIFY(window.frameGeometry().width() <= room.width() &&
                window.frameGeometry().height() <= room.height());
        QVERIFY(window.content().minimumSizeHint().width() <= window.minimumSize().width());
        QVERIFY(window.content().minimumSizeHint().height() <= window.minimumSize().height());
        QVERIFY(window.findChild<BrevantApp::MainWindowView*>());
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    void keepsItsTitle()
    {
        ModelHarness models;
        models.startAndWait();
        MainWindow window(models.model());
        window.show();
        window.setWindowTitle("Untitled");
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), QString("Quorel"), 5000);
    }

    void closingHidesAndReopeningKeepsTheSection_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::newRow("settings") << AppSection::settings;
        QTest::newRow("logs") << AppSection::logs;
    }
    void closingHidesAndReopeningKeepsTheSection()
    {
        QFETCH(AppSection, section);
        ModelHarness models;
        models.startAndWait();
        auto* window = new MainWindow(models.model());
        QPointer<MainWindow> alive(window);
        window->show();
        models.model().setSelectedSection(section);
        const int page = window->content().pages()->currentIndex();

        QVERIFY(window->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        QVERIFY(!window->isVisible());

        BrevantApp::AppWindowPresenter::showMainWindow(*window);
        QVERIFY(window->isVisible());
        QCOMPARE(models.model().selectedSection(), section);
        QCOMPARE(window->content().pages()->currentIndex(), page);
        delete window;
    }
};

QUOREL_APP_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
