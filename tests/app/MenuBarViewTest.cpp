/*
 * Drives the real tray menu view through a model that runs on faked processes, ports and probes.
 * Tests build a fresh MenuHarness, change the service through the model or by triggering a menu
 * entry, let the queued work drain, and then read the menu, the tool tip and the icon back.
 * Entries are found either by position, for the text lines whose wording changes, or by their
 * exact text, for the commands. Opening the console and quitting are not service work: they end in
 * two counters that stand in for the shell.
 */
#include "ModelHarness.h"
#include "TestEnvironment.h"

#include "BrevantApp/Icons/SymbolIcon.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Views/MenuBarView.h"
#include "BrevantApp/Views/TrayIconImage.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>
#include <stdexcept>

using BrevantApp::MenuBarView;
using BrevantApp::StatusPresentation;
using BrevantAppTest::ModelHarness;
using BrevantCore::ServiceStatus;

// Lets the status be a column type for QTest::addColumn and QFETCH. It has to stand at global
// scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(ServiceStatus)

namespace {

// A model on fakes with the tray menu on top, counting the two callbacks the shell hands in.
struct MenuHarness {
    // The model exists only once start-up has run, and the view is built on a reference to it, so
    // the order of these two steps is fixed.
    MenuHarness()
    {
        models.startAndWait();
        view = std::make_unique<MenuBarView>(
            models.model(), [this] { ++openCalls; }, [this] { ++quitCalls; });
    }
    // Queued work is drained while the view still exists, so that late results do not arrive
    // halfway through the teardown. The view then goes before the model it refers to.
    ~MenuHarness()
    {
        models.settle();
        view.reset();
    }

    // Matches the whole current text, so a status line is found only by the wording it has at that
    // moment. Returns nullptr when nothing matches.
    QAction* item(const QString& text) const
    {
        for (QAction* action : view->menu().actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
    // Clicks an entry and waits for what it set off, so callers can check results on the next
    // line. A missing entry aborts the run: a QVERIFY in here would only leave this helper and let
    // the test go on.
    void trigger(const QString& text)
    {
        QAction* action = item(text);
        if (!action) {
            qFatal("no menu item %s", qPrintable(text));
        }
        action->trigger();
        models.settle();
    }
    // Leads the service into a status by the model's own commands. Both running and failed go
    // through startService(); what tells them apart is whether the fake launcher has an exception
    // to throw. Ending anywhere else aborts, so tests never check the menu against a status that
    // was not reached.
    void bringInto(ServiceStatus status)
    {
        // Set before the start, and reset to nullptr for the other statuses, so that a failure
        // from an earlier call on the same harness does not spoil the next launch.
        models.launcher->failure = status == ServiceStatus::failed
                                       ? std::make_exception_ptr(std::runtime_error("spawn refused"))
                                       : nullptr;
        if (status == ServiceStatus::stopped) {
            models.model().stopService();
        } else {
            models.model().startService();
        }
        models.settle();
        if (models.model().state().status() != status) {
            qFatal("the service did not reach the wanted status");
        }
    }

    // Declared before the view, so that members are destroyed in the order the view needs: the
    // view first, the model after it.
    ModelHarness models;
    std::unique_ptr<MenuBarView> view;
    int openCalls = 0;
    int quitCalls = 0;
};

// Renders at one fixed size and in one pixel format, so that comparing two images compares what is
// drawn. Two icons built separately have different cache keys even when they look the same.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The tray menu's entries in their order, its texts and icon as the status changes, and
// every entry wired to what it stands for.
class MenuBarViewTest : public QObject {
    Q_OBJECT

private slots:
    void itemsInOrderAndOnlyTheCommandsActive()
    {
        MenuHarness harness;
        const QList<QAction*> actions = harness.view->menu().actions();
        const QStringList expected{"Quorel",
                                   "状态：已停止",
                                   "监听：127.0.0.1:18082",
                                   "目标：尚未解析",
                                   "转发进程：未监听",
                                   "活动连接：无连接",
                                   "",
                                   "打开控制台",
                                   "",
                                   "启动转发",
                                   "停止转发",
                                   "重启转发",
                                   "立即检查",
                                   "",
                                   "退出 Quorel"};
        QStringList texts;
        // Separators become empty strings, so one comparison checks the texts, their order and
        // where the groups are divided.
        for (QAction* action : actions) {
            texts << (action->isSeparator() ? QString() : action->text());
        }
        QCOMPARE(texts, expected);
        // Stopped: nothing to stop or restart yet.
        const QStringList disabledCommands{"停止转发", "重启转发"};
        for (int index = 0; index < actions.size(); ++index) {
            // Indexes 0 to 5 are the title and the five information lines, which are disabled and
            // have no icon. Of the rest, only 10 and 11 (stop and restart) are expected disabled,
            // yet they still need an icon. The separators at 6, 8 and 13 count as enabled and have
            // none.
            const bool isText = index < 6;
            QVERIFY2(actions[index]->isEnabled() == !(isText || disabledCommands.contains(texts[index])),
                     qPrintable(texts[index]));
            QVERIFY2(actions[index]->icon().isNull() == (isText || actions[index]->isSeparator()),
                     qPrintable(texts[index]));
        }
        QVERIFY(actions.first()->font().bold());
        QCOMPARE(harness.view->trayIcon().contextMenu(), &harness.view->menu());
    }

    void followsTheServiceStatus_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("runtimeText");
        QTest::addColumn<QString>("toolTip");
        // The tool tip's second line depends on the status: stopped names just the local listen
        // address, while the other two show listen address and target. The target is the answer
        // ModelHarness gives its resolver.
        QTest::newRow("stopped") << ServiceStatus::stopped << "状态：已停止"
                                 << "转发进程：未监听"
                                 << "Quorel：已停止\n未在转发（本地监听 127.0.0.1:18082）";
        QTest::newRow("running") << ServiceStatus::running << "状态：运行中"
                                 << "转发进程：App 启动的转发进程 [PID=4000]"
                                 << "Quorel：运行中\n127.0.0.1:18082 -> 10.0.0.5:3260";
        // The harness's launch failure is of no kind the window explains: its own words.
        QTest::newRow("failed") << ServiceStatus::failed << "状态：异常"
                                << "转发进程：未监听"
                                << "Quorel：异常\n127.0.0.1:18082 -> 10.0.0.5:3260\n原因：spawn refused";
    }
    void followsTheServiceStatus()
    {
        QFETCH(ServiceStatus, status);
        QFETCH(QString, statusText);
        QFETCH(QString, runtimeText);
        QFETCH(QString, toolTip);
        MenuHarness harness;
        QMenu& menu = harness.view->menu();
        // Taken before the status changes; comparing the pointer afterwards shows that the entry
        // was updated and not replaced.
        QAction* const statusItem = menu.actions().at(1);
        harness.bringInto(status);

        // Changed in place: the tray keeps the same menu and the same entries.
        QCOMPARE(harness.view->trayIcon().contextMenu(), &menu);
        QCOMPARE(menu.actions().at(1), statusItem);
        QCOMPARE(statusItem->text(), statusText);
        // A failed launch still shows the target, because the address had been resolved before the
        // process was refused. Only the harness that never started has none.
        QCOMPARE(menu.actions().at(3)->text(), status == ServiceStatus::stopped
                                                   ? QStringLiteral("目标：尚未解析")
                                                   : QStringLiteral("目标：10.0.0.5:3260"));
        QCOMPARE(menu.actions().at(4)->text(), runtimeText);
        QCOMPARE(harness.view->trayIcon().toolTip(), toolTip);
        // Quorel's own icon with the status badge, as pixels (no theme icon name).
        QVERIFY(harness.view->trayIcon().icon().name().isEmpty());
        QCOMPARE(iconImage(harness.view->trayIcon().icon()),
                 iconImage(BrevantApp::TrayIconImage::icon(status)));
    }

    // The connections line sits under the forwarder line and, while counted, in the tool tip.
    void connectionsFollowTheSnapshots()
    {
        MenuHarness harness;
        // Set before the start, so the count is there for the first look at the running service.
        // The running row of followsTheServiceStatus sets no count and expects no connections line
        // in its tool tip.
        harness.models.probe->connectionsAnswer = 2;
        harness.bringInto(ServiceStatus::running);
        QCOMPARE(harness.view->menu().actions().at(5)->text(), QStringLiteral("活动连接：2 个连接"));
        QCOMPARE(harness.view->trayIcon().toolTip(),
                 QStringLiteral("Quorel：运行中\n127.0.0.1:18082 -> 10.0.0.5:3260\n活动连接：2 个连接"));

        // Zero is a count too: the tool tip keeps its line and words it as no connections, rather
        // than dropping it.
        harness.models.probe->connectionsAnswer = 0;
        harness.trigger(QStringLiteral("立即检查"));
        harness.models.settle();
        QCOMPARE(harness.view->menu().actions().at(5)->text(), QStringLiteral("活动连接：无连接"));
        QCOMPARE(harness.view->trayIcon().toolTip(),
                 QStringLiteral("Quorel：运行中\n127.0.0.1:18082 -> 10.0.0.5:3260\n活动连接：无连接"));
    }

    // A snapshot that leaves the status as it was (a check, a count) keeps the icon the
    // tray has: drawing it again is the dearest part of a snapshot. A new status sets a new
    // one, and a status seen before gets the icon drawn for it then.
    void iconIsSetOnlyWhenTheStatusChanges()
    {
        MenuHarness harness;
        harness.bringInto(ServiceStatus::running);
        // Copies of a QIcon share their cache key, while an icon drawn anew gets another one, so
        // an equal key means the tray still has the very same icon.
        const qint64 running = harness.view->trayIcon().icon().cacheKey();
        harness.models.probe->connectionsAnswer = 3;
        harness.trigger(QStringLiteral("立即检查"));
        // Proves that a new snapshot reached the menu. Without this, the unchanged key below could
        // just mean that nothing had been updated.
        QCOMPARE(harness.view->menu().actions().at(5)->text(), QStringLiteral("活动连接：3 个连接"));
        QCOMPARE(harness.view->trayIcon().icon().cacheKey(), running);

        harness.bringInto(ServiceStatus::stopped);
        QVERIFY(harness.view->trayIcon().icon().cacheKey() != running);
        QCOMPARE(iconImage(harness.view->trayIcon().icon()),
                 iconImage(BrevantApp::TrayIconImage::icon(ServiceStatus::stopped)));
        // Back to a status seen before: the key equals the first one, so the icon was kept and not
        // drawn a second time.
        harness.bringInto(ServiceStatus::running);
        QCOMPARE(harness.view->trayIcon().icon().cacheKey(), running);
    }

    // The service is never started here, so the line has to follow the saved settings and not a
    // running forwarder. Saving runs through the queue, hence the settle() before the check.
    void listenAddressFollowsTheSavedConfig()
    {
        MenuHarness harness;
        harness.models.model().draft().setListenPortText("3260");
        harness.models.model().settings().save();
        harness.models.settle();
        QCOMPARE(harness.view->menu().actions().at(2)->text(), "监听：127.0.0.1:3260");
    }

    void serviceCommandsReachTheService()
    {
        MenuHarness harness;
        harness.trigger("启动转发");
        QCOMPARE(harness.models.model().state().status(), ServiceStatus::running);
        // The launcher keeps every process it started, so the size counts launches: 1 after the
        // start, 2 after the restart. The front one is then the process that the restart had to
        // end, and the back one is what the stop ends later.
        QCOMPARE(harness.models.launcher->processes.size(), std::size_t(1));

        harness.trigger("重启转发");
        QCOMPARE(harness.models.launcher->processes.size(), std::size_t(2));
        QVERIFY(!harness.models.launcher->processes.front()->isRunning());
        QCOMPARE(harness.models.model().state().status(), ServiceStatus::running);

        // Read before the check is triggered, since the later comparison needs the old text to
        // show that a new check was recorded.
        const QString checkedBefore = harness.models.model().state().lastCheckText();
        harness.trigger("立即检查");
        QVERIFY(harness.models.readLog().find("Resolved target: 10.0.0.5:3260") != std::string::npos);
        QVERIFY(harness.models.model().state().lastCheckText() != checkedBefore);

        harness.trigger("停止转发");
        QCOMPARE(harness.models.model().state().status(), ServiceStatus::stopped);
        QVERIFY(!harness.models.launcher->processes.back()->isRunning());
        // None of the four service commands may reach the shell's callbacks.
        QCOMPARE(harness.openCalls, 0);
        QCOMPARE(harness.quitCalls, 0);
    }

    void windowAndQuitGoToTheShell_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("openCalls");
        QTest::addColumn<int>("quitCalls");
        // Each row expects one call on its own callback and none on the other, which would catch
        // the two being swapped.
        QTest::newRow("open console") << "打开控制台" << 1 << 0;
        QTest::newRow("quit") << "退出 Quorel" << 0 << 1;
    }
    void windowAndQuitGoToTheShell()
    {
        QFETCH(QString, item);
        QFETCH(int, openCalls);
        QFETCH(int, quitCalls);
        MenuHarness harness;
        harness.trigger(item);
        QCOMPARE(harness.openCalls, openCalls);
        QCOMPARE(harness.quitCalls, quitCalls);
    }

    void clickingTheIconOpensTheConsole_data()
    {
        // The reason travels as a plain int, so QSystemTrayIcon::ActivationReason needs no
        // metatype of its own; the test casts it back.
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("openCalls");
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << 1;
        QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << 0;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << 0;
    }
    void clickingTheIconOpensTheConsole()
    {
        QFETCH(int, reason);
        QFETCH(int, openCalls);
        MenuHarness harness;
        // Emits the signal by hand, so no desktop tray has to deliver a click. Nothing is settled
        // before the check, so the callback must run during the emit.
        emit harness.view->trayIcon().activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(harness.openCalls, openCalls);
    }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included in that same file, after the
// class definition.
QUOREL_APP_TEST_MAIN(MenuBarViewTest)
#include "MenuBarViewTest.moc"
