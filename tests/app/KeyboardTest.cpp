/*
 * Sends key presses to the window and checks what follows from them: the section that opens, the
 * window hiding, the application quitting, the configuration being saved, the log being reloaded
 * and the focus moving on. ViewHarness puts the window on top of the model harness, reachable as
 * harness.models, whose fakes count terminations and whose files show what was really written.
 * Much of the work behind a shortcut is asynchronous, so the tests let it finish with settle() or
 * qWaitFor() before they look. The tab order is compared as a list of names that nameOf() makes
 * from the focused controls.
 */
#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Views/IntegerField.h"
#include "BrevantApp/Views/LogView.h"
#include "BrevantApp/Views/LogsPage.h"
#include "BrevantApp/Views/SettingsForm.h"
#include "BrevantApp/Views/SettingsPage.h"
#include "BrevantCore/Logging/LogManager.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <chrono>

using BrevantApp::AppSection;
using BrevantAppTest::ViewHarness;

// Lets an AppSection be held in a QVariant, which is how QtTest stores the values of a data
// column.
Q_DECLARE_METATYPE(AppSection)

namespace {

// What a focused control is called in the tab order lists below.
QString nameOf(const QWidget* widget)
{
    // Buttons go by the text the user sees. A button without text falls through to its object
    // name, as do other widgets, so those need an object name to be recognisable in the lists.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !button->text().isEmpty()) {
        return button->text();
    }
    // The widget must not be null here, so something has to have the focus whenever this is
    // called.
    return widget->objectName();
}

} // namespace

// The window's keyboard: the shortcuts and the order Tab visits the controls in.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void sectionsByNumber_data()
    {
        // Keys travel as plain int, which QVariant already knows, and are cast back to Qt::Key for
        // the click.
        QTest::addColumn<int>("key");
        QTest::addColumn<AppSection>("section");
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << AppSection::status;
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << AppSection::settings;
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << AppSection::logs;
    }
    void sectionsByNumber()
    {
        QFETCH(int, key);
        QFETCH(AppSection, section);
        ViewHarness harness;
        // From a section that is not the one wanted, with the focus inside a page.
        harness.select(section == AppSection::logs ? AppSection::settings : AppSection::logs);
        harness.view().settingsPage()->form()->listenHostField()->setFocus();
        QTest::keyClick(harness.view().window(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(harness.model().selectedSection(), section);
        // The model and the list are checked separately, since the selected row has to follow a
        // change that did not come from the list.
        QCOMPARE(harness.view().sectionList()->currentItem()->text(), appSectionTitle(section));
    }

    void closeKeysHideTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    }
    void closeKeysHideTheWindow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ViewHarness harness;
        harness.bringInto(BrevantCore::ServiceStatus::running);
        // With the focus on the list, no text field can take the key before the window sees it.
        harness.view().sectionList()->setFocus();
        QTest::keyClick(&harness.view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!harness.view().isVisible());
        // Hidden, not quit: the service goes on.
        harness.models.settle();
        QCOMPARE(harness.models.terminateCalls, 0);
        QCOMPARE(harness.model().state().status(), BrevantCore::ServiceStatus::running);
    }

    void ctrlQQuits()
    {
        ViewHarness harness;
        harness.bringInto(BrevantCore::ServiceStatus::running);
        QTest::keyClick(&harness.view(), Qt::Key_Q, Qt::ControlModifier);
        // Quitting stops the forwarder first, so the termination comes some time after the key and
        // is awaited for up to ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return harness.models.terminateCalls == 1; }, 10000));
        // The forwarder's own process was ended as well, and just once.
        QCOMPARE(harness.models.launcher->processes.back()->terminateCalls, 1);
    }

    // Ctrl+S saves on the settings page only, with a number still being typed included.
    void ctrlSSavesOnTheSettingsPage_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<bool>("saves");
        QTest::newRow("settings") << AppSection::settings << true;
        QTest::newRow("status") << AppSection::status << false;
    }
    void ctrlSSavesOnTheSettingsPage()
    {
        QFETCH(AppSection, section);
        QFETCH(bool, saves);
        ViewHarness harness;
        harness.select(AppSection::settings);
        QLineEdit* interval = harness.view().settingsPage()->form()->checkIntervalField();
        interval->setFocus();
        // Selecting everything makes the typed 90 replace the number in the field; otherwise the
        // digits would be added to those already there. Return is never pressed, so on the
        // settings page the save has to pick the number up from the field itself.
        interval->selectAll();
        QTest::keyClicks(interval, QStringLiteral("90"));
        harness.select(section);
        QTest::keyClick(&harness.view(), Qt::Key_S, Qt::ControlModifier);
        harness.models.settle();
        // The file decides, not the field: it holds 90 if Ctrl+S saved, while from the status page
        // it must still hold the earlier number.
        QCOMPARE(harness.models.readConfig().checkIntervalSeconds == 90, saves);
    }

    void f5RefreshesTheLog()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        // A second LogManager writes to the same file, so the line is on disk without having
        // passed through the model.
        BrevantCore::LogManager(harness.models.logFile())
            .append("written behind the preview's back", std::chrono::system_clock::now());
        QPlainTextEdit* view = harness.view().logsPage()->logView();
        // Without this check the wait below could succeed even if F5 did nothing.
        QVERIFY(!view->toPlainText().contains(QStringLiteral("behind the preview")));
        QTest::keyClick(&harness.view(), Qt::Key_F5);
        QVERIFY(QTest::qWaitFor(
            [&] { return view->toPlainText().contains(QStringLiteral("behind the preview")); }, 10000));
    }

    // Tab goes from the section list down the page shown, then to the quit button, and
    // round to the list again.
    void tabRunsDownEachPage_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<QStringList>("order");
        // Stopped with the shipped example URL and no target yet: 停止转发, 重启, 停止 and
        // 复制目标 are disabled and Tab passes them by; the first-run notice comes first.
        QTest::newRow("status") << AppSection::status
                                << QStringList{"sectionList", "打开转发设置", "复制地址", "复制发现命令",
                                               "启动转发",    "检查",         "退出程序"};
        QTest::newRow("settings") << AppSection::settings
                                  << QStringList{"sectionList",
                                                 "检查动态端口",
                                                 "启动",
                                                 "listenHostField",
                                                 "listenPortField",
                                                 "discoveryURLField",
                                                 "checkIntervalField",
                                                 "failureThresholdField",
                                                 "logRetentionField",
                                                 "autoStartSwitch",
                                                 "desktopNotificationsSwitch",
                                                 "languageBox",
                                                 "恢复默认",
                                                 "保存设置",
                                                 "退出程序"};
        // The log view has to let Tab through for the quit button to follow it, as a text view
        // could also keep the key for itself.
        QTest::newRow("logs") << AppSection::logs
                              << QStringList{"sectionList", "复制日志",       "打开目录",       "刷新日志",
                                             "清空日志",    "logSearchField", "logLevelFilter", "自动换行",
                                             "logView",     "退出程序"};
    }
    void tabRunsDownEachPage()
    {
        QFETCH(AppSection, section);
        QFETCH(QStringList, order);
        ViewHarness harness;
        harness.select(section);
        // A widget has the focus only while its window is active, and activation may arrive later
        // as an event, so the focus is awaited before the first Tab.
        harness.view().activateWindow();
        harness.view().sectionList()->setFocus();
        QTRY_VERIFY(harness.view().sectionList()->hasFocus());
        QStringList visited{nameOf(QApplication::focusWidget())};
        for (qsizetype step = 1; step <= order.size(); ++step) {
            // Sent to whatever holds the focus at that moment, as a real key press would be, so
            // each step starts where the last one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << nameOf(QApplication::focusWidget());
        }
        // As many presses as there are names lead once round and back to the start. The logs page
        // lists 10 names, so 10 presses give 11 visited controls, the last being the section list
        // again.
        QCOMPARE(visited, order + QStringList{"sectionList"});
    }
};

QUOREL_APP_TEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
