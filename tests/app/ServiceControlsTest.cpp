/*
 * Pins the rules of ServiceControls to literal values, then checks that the widgets agree with
 * those rules. The first test compares enabled actions, the primary action and the reasons with a
 * table. The second builds the window and the tray over one model, moves it into a status and
 * compares each control with a ServiceControls made for the same status. A wrong rule therefore
 * shows up in the first test, and wrong wiring in the second. The last test clicks a disabled
 * button and expects no effect.
 */
#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Texts/ServiceControls.h"
#include "BrevantApp/Views/MainWindowView.h"
#include "BrevantApp/Views/MenuBarView.h"

#include <QMenu>
#include <QPushButton>

using BrevantApp::AppSection;
using BrevantApp::ServiceControls;
using BrevantAppTest::ViewHarness;
using BrevantCore::ServiceStatus;
using Action = ServiceControls::Action;

// QTest stores column values through Qt's meta-type system, so this must stand at global scope and
// before the first addColumn<ServiceStatus>.
Q_DECLARE_METATYPE(ServiceStatus)

namespace {

// "+" enabled, "-" disabled, in the order start, stop, restart, check.
QString enabledPattern(const ServiceControls& controls)
{
    // For example, "+--+" means that start and check are enabled while stop and restart are not.
    QString pattern;
    for (Action action : {Action::start, Action::stop, Action::restart, Action::check}) {
        pattern += controls.isEnabled(action) ? QLatin1Char('+') : QLatin1Char('-');
    }
    return pattern;
}

QString primaryName(const ServiceControls& controls)
{
    // Turned into text so that the table can write "none" for a status without a primary action,
    // and a mismatch prints readable names.
    const auto primary = controls.primary();
    if (!primary) {
        return QStringLiteral("none");
    }
    switch (*primary) {
    case Action::start:
        return QStringLiteral("start");
    case Action::stop:
        return QStringLiteral("stop");
    case Action::restart:
        return QStringLiteral("restart");
    case Action::check:
        return QStringLiteral("check");
    }
    return {};
}

QAction* menuEntry(QMenu& menu, const QString& text)
{
    // Compares the exact text and looks only at the menu's top level, not inside submenus. A
    // missing entry aborts the program, so callers get a valid pointer and need no null check.
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    qFatal("no menu entry %s", qPrintable(text));
}

} // namespace

// Which service controls can act in which status, which one is offered first, and the
// window's buttons and the tray menu following that as the status changes.
class ServiceControlsTest : public QObject {
    Q_OBJECT

private slots:
    void rules_data()
    {
        // Only the stop and start reasons are spelled out per status. For restart and check,
        // rules() tests just whether a reason is present.
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("stopReason");
        QTest::addColumn<QString>("startReason");
        QTest::newRow("stopped") << ServiceStatus::stopped << "+--+"
                                 << "start"
                                 << "转发未运行，无需停止"
                                 << "";
        // Stop is enabled here yet is not the primary action: an enabled control need not be the
        // one offered first. The same holds for checking below.
        QTest::newRow("starting") << ServiceStatus::starting << "-+--"
                                  << "none"
                                  << ""
                                  << "正在启动转发，请稍候";
        QTest::newRow("running") << ServiceStatus::running << "-+++"
                                 << "stop"
                                 << ""
                                 << "转发已在运行";
        // Nothing is enabled, so stop and start both have to give a reason, and it is the same
        // one.
        QTest::newRow("stopping") << ServiceStatus::stopping << "----"
                                  << "none"
                                  << "正在停止转发，请稍候"
                                  << "正在停止转发，请稍候";
        // Every control may mend a failure; starting again is the one to offer.
        QTest::newRow("failed") << ServiceStatus::failed << "++++"
                                << "start"
                                << ""
                                << "";
        QTest::newRow("checking") << ServiceStatus::checking << "-+--"
                                  << "none"
                                  << ""
                                  << "正在检查，请稍候";
    }
    void rules()
    {
        QFETCH(ServiceStatus, status);
        const ServiceControls controls(status);
        QTEST(enabledPattern(controls), "enabled");
        QTEST(primaryName(controls), "primary");
        QTEST(controls.disabledReason(Action::stop), "stopReason");
        QTEST(controls.disabledReason(Action::start), "startReason");
        // Every disabled control says why; an enabled one has nothing to explain.
        for (Action action : {Action::start, Action::stop, Action::restart, Action::check}) {
            // Compares both directions at once: a disabled control without a reason fails, and so
            // does an enabled control that has one.
            QCOMPARE(controls.disabledReason(action).isEmpty(), controls.isEnabled(action));
        }
        // Starting, stopping and checking have no primary action, so the optional is tested before
        // it is dereferenced.
        if (controls.primary()) {
            QVERIFY(controls.isEnabled(*controls.primary()));
        }
    }

    // The hero's buttons, the settings panel's and the tray menu's entries, in the statuses a
    // controller reports at rest and in one interim status of an operation in flight.
    void windowAndTrayFollowTheStatus_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<bool>("interim");
        QTest::newRow("stopped") << ServiceStatus::stopped << false;
        QTest::newRow("running") << ServiceStatus::running << false;
        QTest::newRow("failed") << ServiceStatus::failed << false;
        QTest::newRow("stopping") << ServiceStatus::stopping << true;
    }
    void windowAndTrayFollowTheStatus()
    {
        QFETCH(ServiceStatus, status);
        QFETCH(bool, interim);
        ViewHarness harness;
        // Built before the status changes, so its entries have to follow the model rather than
        // keep what they showed at construction. Both callbacks are empty, as no entry is
        // triggered here.
        BrevantApp::MenuBarView tray(
            harness.model(), [] {}, [] {});
        // The interim status is entered from running by calling beginOperation on the state
        // directly, so the test does not have to catch a real stop halfway.
        if (interim) {
            harness.bringInto(ServiceStatus::running);
            harness.model().state().beginOperation(status);
        } else {
            harness.bringInto(status);
        }
        // The expected values come from the same rules the widgets should use; whether the rules
        // themselves are right is settled by rules().
        const ServiceControls controls(status);

        harness.select(AppSection::status);
        QWidget* hero = harness.find<QWidget>(QStringLiteral("statusHero"));
        QVERIFY(hero);
        const std::pair<Action, const char*> heroButtons[] = {{Action::start, "启动转发"},
                                                              {Action::stop, "停止转发"},
                                                              {Action::restart, "重启"},
                                                              {Action::check, "检查"}};
        for (const auto& [action, text] : heroButtons) {
            QPushButton* button = ViewHarness::button(hero, QString::fromUtf8(text));
            QVERIFY2(button, text);
            QCOMPARE(button->isEnabled(), controls.isEnabled(action));
            QCOMPARE(button->toolTip(), controls.disabledReason(action));
            // primary() is an optional, and an empty one equals no action. While stopping, no
            // button may therefore be prominent; while running, only stop may be. A button without
            // the property reads as false.
            QCOMPARE(button->property("prominent").toBool(), controls.primary() == action);
        }

        harness.select(AppSection::settings);
        QWidget* panel = harness.find<QWidget>(QStringLiteral("settingsStatusPanel"));
        QVERIFY(panel);
        // The panel is checked for three actions, without restart, and under shorter labels than
        // the hero's.
        const std::pair<Action, const char*> panelButtons[] = {
            {Action::start, "启动"}, {Action::stop, "停止"}, {Action::check, "检查动态端口"}};
        for (const auto& [action, text] : panelButtons) {
            QPushButton* button = ViewHarness::button(panel, QString::fromUtf8(text));
            QVERIFY2(button, text);
            QCOMPARE(button->isEnabled(), controls.isEnabled(action));
            QCOMPARE(button->toolTip(), controls.disabledReason(action));
            QCOMPARE(button->property("prominent").toBool(), controls.primary() == action);
        }

        const std::pair<Action, const char*> entries[] = {{Action::start, "启动转发"},
                                                          {Action::stop, "停止转发"},
                                                          {Action::restart, "重启转发"},
                                                          {Action::check, "立即检查"}};
        for (const auto& [action, text] : entries) {
            QAction* entry = menuEntry(tray.menu(), QString::fromUtf8(text));
            QCOMPARE(entry->isEnabled(), controls.isEnabled(action));
            // Only disabled entries have their tooltip compared: a QAction without a tooltip of
            // its own returns one derived from its text, so an enabled entry would not give an
            // empty string.
            if (!controls.isEnabled(action)) {
                QCOMPARE(entry->toolTip(), controls.disabledReason(action));
            }
            // The menu's default action plays the part of the prominent button. Without a primary
            // action both sides must be false for each entry, so the menu may not have one of
            // these as its default.
            QCOMPARE(tray.menu().defaultAction() == entry, controls.primary() == action);
        }
    }

    // A disabled button never acts, whatever the click: stop while stopped leaves the log as
    // it was and launches nothing.
    void aDisabledControlDoesNothing()
    {
        ViewHarness harness;
        harness.select(AppSection::status);
        // Taken before the click, so that any line the click caused would show up as a difference.
        const std::string logBefore = harness.models.readLog();
        QPushButton* stop =
            ViewHarness::button(harness.find<QWidget>(QStringLiteral("statusHero")), "停止转发");
        // Confirms the starting point: without a disabled stop button the click below would prove
        // nothing.
        QVERIFY(stop && !stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        // Work set off by the click gets its chance to finish before the log and the status are
        // compared.
        harness.models.settle();
        QCOMPARE(harness.models.readLog(), logBefore);
        QCOMPARE(harness.model().state().status(), ServiceStatus::stopped);
    }
};

QUOREL_APP_TEST_MAIN(ServiceControlsTest)
#include "ServiceControlsTest.moc"
