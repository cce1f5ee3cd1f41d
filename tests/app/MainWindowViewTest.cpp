#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Settings/SettingsEditor.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Views/CapsuleBadge.h"
#include "BrevantApp/Views/DetailGrid.h"
#include "BrevantApp/Views/LineLimitedLabel.h"
#include "BrevantApp/Views/LogsPage.h"
#include "BrevantApp/Views/SettingsPage.h"
#include "BrevantApp/Views/SettingsStatusPanel.h"
#include "BrevantApp/Views/StatusBadge.h"
#include "BrevantApp/Views/StatusDot.h"
#include "BrevantApp/Views/StatusHeroPanel.h"
#include "BrevantApp/Views/StatusMetric.h"
#include "BrevantApp/Views/StatusPage.h"
#include "BrevantApp/Views/StatusQuickGrid.h"
#include "BrevantApp/Views/StatusTile.h"
#include "BrevantApp/Views/StatusTint.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>

using BrevantApp::AppSection;
using BrevantApp::StatusPresentation;
using BrevantApp::StatusTint;
using BrevantAppTest::ViewHarness;
using BrevantCore::ServiceStatus;

Q_DECLARE_METATYPE(ServiceStatus)
Q_DECLARE_METATYPE(AppSection)

namespace {

bool isMonospaced(const QFont& font)
{
    return font.family() == QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace

// The sidebar, the status page and the settings panel as the service status changes, the
// section list bound to the model, and the status page's controls.
class MainWindowViewTest : public QObject {
    Q_OBJECT

private slots:
    void statusIsShownEverywhere_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::newRow("stopped") << ServiceStatus::stopped;
        QTest::newRow("running") << ServiceStatus::running;
        QTest::newRow("failed") << ServiceStatus::failed;
    }

    void statusIsShownEverywhere()
    {
        QFETCH(ServiceStatus, status);
        ViewHarness harness;
        harness.bringInto(status);
        const QColor tint = StatusTint::of(status);

        QCOMPARE(harness.labelText("summaryTitle"), StatusPresentation::summaryTitle(status));
        QCOMPARE(harness.find<BrevantApp::StatusDot>("summaryDot")->color(), tint);

        QCOMPARE(harness.labelText("heroTitle"), StatusPresentation::heroTitle(status));
        QCOMPARE(harness.find("heroTitle")->palette().color(QPalette::WindowText), tint);
        QCOMPARE(harness.labelText("heroSubtitle"), StatusPresentation::heroSubtitle(status));
        auto* hero = harness.find<BrevantApp::StatusHeroPanel>("statusHero");
        QCOMPARE(hero->findChild<BrevantApp::StatusBadge*>()->symbol(),
                 StatusPresentation::bigSymbol(status));
        QCOMPARE(hero->findChild<BrevantApp::StatusBadge*>()->tint(), tint);
        QCOMPARE(hero->fill(), BrevantApp::ViewStyle::withOpacity(tint, 0.08));

        auto* panel = harness.find<BrevantApp::SettingsStatusPanel>("settingsStatusPanel");
        QCOMPARE(harness.labelText("settingsStatusTitle"), StatusPresentation::summaryTitle(status));
        QCOMPARE(panel->findChild<BrevantApp::CapsuleBadge*>()->text(),
                 StatusPresentation::badgeTitle(status));
        QCOMPARE(panel->findChild<BrevantApp::StatusBadge*>()->symbol(),
                 StatusPresentation::bigSymbol(status));
        QCOMPARE(harness.labelText("settingsStatusDescription"),
                 StatusPresentation::settingsDescription(status));

        // Every control that is no service control can be pressed in any state; the service
        // controls follow their own rules (ServiceControlsTest).
        const QStringList serviceControls{"启动转发", "停止转发", "重启",         "检查",
                                          "启动",     "停止",     "检查动态端口", "复制目标"};
        for (const QPushButton* control : harness.view().findChildren<QPushButton*>()) {
            if (!serviceControls.contains(control->text())) {
                QVERIFY2(control->isEnabled(), qPrintable(control->text()));
            }
        }
    }

    void expectedTextsForTheFailedStatus()
    {
        ViewHarness harness;
        harness.bringInto(ServiceStatus::failed);
        QCOMPARE(harness.labelText("summaryTitle"), QStringLiteral("异常"));
        QCOMPARE(harness.labelText("heroSubtitle"), QStringLiteral("转发服务需要处理错误后再运行。"));
        QCOMPARE(harness.find<BrevantApp::StatusDot>("summaryDot")->color(), QColor(0xFF, 0x3B, 0x30));
        QCOMPARE(harness.find<BrevantApp::StatusHeroPanel>("statusHero")
                     ->findChild<BrevantApp::StatusBadge*>()
                     ->symbol(),
                 QStringLiteral("exclamationmark.triangle.fill"));
    }

    void sectionListFollowsTheModel()
    {
        ViewHarness harness;
        QListWidget* list = harness.view().sectionList();
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(1)->text(), QStringLiteral("状态总览"));
        QCOMPARE(list->item(2)->text(), QStringLiteral("转发设置"));
        QCOMPARE(list->item(3)->text(), QStringLiteral("运行日志"));
        QVERIFY(!(list->item(0)->flags() & Qt::ItemIsSelectable));
        QCOMPARE(list->currentRow(), 1);

        list->setCurrentRow(3);
        QCOMPARE(harness.model().selectedSection(), AppSection::logs);
        QCOMPARE(harness.view().pages()->currentIndex(), 2);

        harness.model().setSelectedSection(AppSection::settings);
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(harness.view().pages()->currentIndex(), 1);

        // The header row cannot become the selection.
        list->setCurrentRow(0);
        QCOMPARE(harness.model().selectedSection(), AppSection::settings);
        QCOMPARE(list->currentRow(), 2);
    }

    void theSidebarFootShowsTheVersion()
    {
        ViewHarness harness;
        auto* version = harness.view().findChild<QLabel*>(QStringLiteral("versionLabel"));
        QVERIFY(version);
        QCOMPARE(version->text(), QStringLiteral("版本 ") + QStringLiteral(QUOREL_VERSION));
        QVERIFY(harness.view().findChild<QWidget*>(QStringLiteral("sidebar"))->isAncestorOf(version));
    }

    void reopenedViewShowsTheSelectedSection()
    {
        ViewHarness harness;
        harness.view().sectionList()->setCurrentRow(3);
        harness.view().hide();
        // A rebuilt view, as after the window was closed and opened again.
        BrevantApp::MainWindowView again(harness.model());
        QCOMPARE(again.sectionList()->currentRow(), 3);
        QCOMPARE(again.pages()->currentIndex(), 2);
    }

    void routeAndTilesWithAndWithoutTarget()
    {
        ViewHarness harness;
        auto* grid = harness.view().findChild<BrevantApp::StatusQuickGrid*>();
        QCOMPARE(harness.labelText("heroRoute"), QStringLiteral("127.0.0.1:18082  ->  尚未解析"));
        QCOMPARE(grid->tile(0)->title(), QStringLiteral("本地监听"));
        QCOMPARE(grid->tile(0)->value(), QStringLiteral("127.0.0.1:18082"));
        QCOMPARE(grid->tile(1)->title(), QStringLiteral("当前目标"));
        QCOMPARE(grid->tile(1)->value(), QStringLiteral("尚未解析"));
        QVERIFY(!isMonospaced(grid->tile(1)->valueLabel()->font()));
        QCOMPARE(grid->tile(3)->title(), QStringLiteral("上次检查"));
        QCOMPARE(grid->tile(3)->value(), QStringLiteral("尚未检查"));

        harness.bringInto(ServiceStatus::running);
        QCOMPARE(harness.labelText("heroRoute"), QStringLiteral("127.0.0.1:18082  ->  10.0.0.5:3260"));
        QCOMPARE(grid->tile(1)->value(), QStringLiteral("10.0.0.5:3260"));
        QVERIFY(isMonospaced(grid->tile(1)->valueLabel()->font()));
        // The forwarder is named as a forwarding process, and its PID makes the tile monospaced.
        QCOMPARE(grid->tile(2)->title(), QStringLiteral("转发进程"));
        QCOMPARE(grid->tile(2)->value(), QStringLiteral("App 启动的转发进程 [PID=4000]"));
        QVERIFY(isMonospaced(grid->tile(2)->valueLabel()->font()));
    }

    void detailGridRows()
    {
        ViewHarness harness;
        auto* details = harness.find<BrevantApp::DetailGrid>("detailGrid");
        const auto rows = details->rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].first, QStringLiteral("动态地址接口"));
        QCOMPARE(rows[0].second, QString::fromStdString(
                                     BrevantCore::ForwarderConfig::defaultDiscoveryURL().absoluteString()));
        QVERIFY(isMonospaced(details->valueLabel(rows[0].first)->font()));
        // The harness's socat path has no file behind it.
        QCOMPARE(rows[1], qMakePair(QStringLiteral("内置转发组件"),
                                    QStringLiteral("未找到 socat，请安装 socat 软件包")));
        QCOMPARE(rows[2], qMakePair(QStringLiteral("最近错误"), QStringLiteral("无")));
        QVERIFY(!isMonospaced(details->valueLabel(QStringLiteral("最近错误"))->font()));
    }

    void detailGridHidesCredentialsOfTheDiscoveryURL()
    {
        ViewHarness harness;
        harness.model().draft().setDiscoveryURLText(
            QStringLiteral("https://user:secret@discovery.example.com/target"));
        harness.model().settings().save();
        harness.models.settle();
        const QString shown = harness.find<BrevantApp::DetailGrid>("detailGrid")->rows()[0].second;
        QVERIFY2(!shown.contains(QStringLiteral("secret")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("discovery.example.com/target")));
    }

    void statusControlsCallTheModel()
    {
        ViewHarness harness;
        auto* hero = harness.find<BrevantApp::StatusHeroPanel>("statusHero");
        ViewHarness::button(hero, QStringLiteral("启动转发"))->click();
        harness.models.settle();
        QCOMPARE(harness.models.launcher->commands.size(), std::size_t(1));
        QCOMPARE(harness.model().state().status(), ServiceStatus::running);

        ViewHarness::button(hero, QStringLiteral("重启"))->click();
        harness.models.settle();
        QCOMPARE(harness.models.launcher->commands.size(), std::size_t(2));

        ViewHarness::button(hero, QStringLiteral("检查"))->click();
        harness.models.settle();
        QVERIFY(harness.model().state().lastCheckText() != QStringLiteral("尚未检查"));

        ViewHarness::button(hero, QStringLiteral("停止转发"))->click();
        harness.models.settle();
        QCOMPARE(harness.model().state().status(), ServiceStatus::stopped);
        QCOMPARE(harness.models.launcher->processes.back()->terminateCalls, 1);
    }

    void settingsPanelControlsCallTheModel()
    {
        ViewHarness harness;
        auto* panel = harness.find<BrevantApp::SettingsStatusPanel>("settingsStatusPanel");
        ViewHarness::button(panel, QStringLiteral("启动"))->click();
        harness.models.settle();
        QCOMPARE(harness.model().state().status(), ServiceStatus::running);
        QCOMPARE(panel->metric(1)->title(), QStringLiteral("进程 PID"));
        QCOMPARE(panel->metric(1)->value(), QStringLiteral("4000"));
        QCOMPARE(panel->metric(0)->value(), QStringLiteral("App 启动的转发进程 [PID=4000]"));
        QVERIFY(isMonospaced(panel->metric(0)->valueLabel()->font()));
        QVERIFY(!isMonospaced(panel->metric(1)->valueLabel()->font()));

        ViewHarness::button(panel, QStringLiteral("检查动态端口"))->click();
        harness.models.settle();
        QVERIFY(harness.model().state().lastCheckText() != QStringLiteral("尚未检查"));
        QCOMPARE(panel->metric(2)->value(), harness.model().state().lastCheckText());

        ViewHarness::button(panel, QStringLiteral("停止"))->click();
        harness.models.settle();
        QCOMPARE(harness.model().state().status(), ServiceStatus::stopped);
        QCOMPARE(panel->metric(1)->value(), QStringLiteral("无"));
    }

    // Label and value of every detail row share one baseline, monospaced value or not.
    void detailRowsShareABaseline()
    {
        ViewHarness harness;
        harness.bringInto(ServiceStatus::failed);
        QCoreApplication::processEvents();
        auto* details = harness.view().findChild<BrevantApp::DetailGrid*>("detailGrid");
        QVERIFY(details);
        for (const auto& [label, value] : details->rows()) {
            const auto [labelBaseline, valueBaseline] = details->baselines(label);
            QVERIFY2(labelBaseline > 0, qPrintable(label));
            QCOMPARE(valueBaseline, labelBaseline);
        }
    }

    // At the smallest window and at a large one, no tile or metric breaks a line inside
    // an address, a port or a pid: each word is whole on one line, or its line is elided
    // and the full text is in the tool tip.
    void valuesNeverBreakInsideAWord_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("minimum") << QSize(0, 0);
        QTest::newRow("large") << QSize(1600, 1000);
    }
    void valuesNeverBreakInsideAWord()
    {
        QFETCH(QSize, size);
        ViewHarness harness;
        harness.model().draft().setListenPortText(QStringLiteral("40519"));
        harness.model().settings().save();
        harness.models.settle();
        harness.bringInto(ServiceStatus::running);
        for (const AppSection section : {AppSection::status, AppSection::settings}) {
            harness.select(section);
            harness.view().resize(size.isEmpty() ? harness.view().minimumSize() : size);
            QCoreApplication::processEvents();
            QWidget* page = section == AppSection::status ? static_cast<QWidget*>(harness.view().statusPage())
                                                          : harness.view().settingsPage();
            for (const BrevantApp::LineLimitedLabel* value :
                 page->findChildren<BrevantApp::LineLimitedLabel*>()) {
                const QStringList lines = value->shownLines();
                const QString shown = lines.join(QLatin1Char('|'));
                // Addresses, ports and pids: the runs of ASCII letters, digits and marks.
                static const QRegularExpression asciiRun(QStringLiteral("[!-~]+"));
                for (const QRegularExpressionMatch& match : asciiRun.globalMatch(value->text())) {
                    const QString word = match.captured();
                    const bool whole = std::any_of(lines.begin(), lines.end(), [&word](const QString& line) {
                        return line.contains(word);
                    });
                    QVERIFY2(whole || value->isElided(), qPrintable(word + " in " + shown));
                }
                if (value->isElided()) {
                    QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(shown));
                }
                // These values are short enough to show whole at either size: the tiles and
                // metrics fold to two rows rather than hide an address or a pid.
                QVERIFY2(!value->isElided(), qPrintable(shown));
            }
        }
        QVERIFY(harness.view().statusPage()->findChildren<BrevantApp::LineLimitedLabel*>().size() >= 4);
        QCOMPARE(harness.view().statusPage()->findChild<BrevantApp::StatusQuickGrid*>()->tile(0)->value(),
                 QStringLiteral("127.0.0.1:40519"));
    }

    // Buttons of one group share a height, paired buttons a width, whatever their style.
    void buttonGroupsShareTheirSize_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<QStringList>("sameHeight");
        QTest::addColumn<QStringList>("sameWidth");
        QTest::newRow("hero, start and stop") << AppSection::status << QStringList{"启动转发", "停止转发"}
                                              << QStringList{"启动转发", "停止转发"};
        QTest::newRow("hero, restart and check")
            << AppSection::status << QStringList{"重启", "检查"} << QStringList{"重启", "检查"};
        QTest::newRow("settings panel") << AppSection::settings << QStringList{"检查动态端口", "启动", "停止"}
                                        << QStringList{"启动", "停止"};
        QTest::newRow("save and reset") << AppSection::settings << QStringList{"恢复默认", "保存设置"}
                                        << QStringList{"恢复默认", "保存设置"};
        QTest::newRow("log buttons") << AppSection::logs
                                     << QStringList{"复制日志", "打开目录", "刷新日志", "清空日志"}
                                     << QStringList{};
    }
    void buttonGroupsShareTheirSize()
    {
        QFETCH(AppSection, section);
        QFETCH(QStringList, sameHeight);
        QFETCH(QStringList, sameWidth);
        ViewHarness harness;
        harness.select(section);
        QCoreApplication::processEvents();
        QWidget* page = harness.view().pages()->currentWidget();
        const auto sizes = [&](const QStringList& texts, auto measure) {
            QSet<int> found;
            for (const QString& text : texts) {
                QPushButton* button = ViewHarness::button(page, text);
                if (!button) {
                    return QSet<int>{-1};
                }
                found.insert(measure(button));
            }
            return found;
        };
        QCOMPARE(sizes(sameHeight, [](QPushButton* b) { return b->height(); }).size(), 1);
        if (!sameWidth.isEmpty()) {
            QCOMPARE(sizes(sameWidth, [](QPushButton* b) { return b->width(); }).size(), 1);
        }
    }

    // The log buttons' icons are as large as the desktop's button icons ask for.
    void logButtonIconsHaveTheThemeSize()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        QPushButton* copy = ViewHarness::button(harness.view().logsPage(), QStringLiteral("复制日志"));
        const int themeSize = copy->style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, copy);
        QVERIFY(copy->iconSize().width() >= themeSize);
    }

    // The summary's dot sits on the middle of the title's glyphs, not above it.
    void theSummaryDotIsCentredOnItsTitle()
    {
        ViewHarness harness;
        harness.bringInto(ServiceStatus::running);
        auto* title = harness.find<QLabel>("summaryTitle");
        auto* dot = harness.find<BrevantApp::StatusDot>("summaryDot");
        const QImage ink = title->grab().toImage();
        int top = ink.height();
        int bottom = -1;
        for (int y = 0; y < ink.height(); ++y) {
            for (int x = 0; x < ink.width(); ++x) {
                if (qGray(ink.pixel(x, y)) < 100) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
            }
        }
        QVERIFY(bottom >= top);
        const qreal inkCentre = title->mapTo(&harness.view(), QPoint(0, 0)).y() +
                                (top + bottom + 1) / 2.0 / ink.devicePixelRatio();
        const qreal dotCentre = dot->mapTo(&harness.view(), QPoint(0, 0)).y() + dot->circleCentre().y();
        QVERIFY2(qAbs(inkCentre - dotCentre) <= 1.5,
                 qPrintable(QStringLiteral("%1 vs %2").arg(inkCentre).arg(dotCentre)));
    }

    // 保存设置 is in sight at the default size and at the smallest, without scrolling.
    void saveIsReachableWithoutScrolling_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(1100, 760);
        QTest::newRow("1280 x 720 screen under a panel") << QSize(980, 640);
        QTest::newRow("small") << QSize(800, 500);
    }
    void saveIsReachableWithoutScrolling()
    {
        QFETCH(QSize, size);
        ViewHarness harness;
        harness.select(AppSection::settings);
        harness.view().resize(size);
        QCoreApplication::processEvents();
        QPushButton* save = ViewHarness::button(harness.view().settingsPage(), QStringLiteral("保存设置"));
        const QRect inView(save->mapTo(&harness.view(), QPoint(0, 0)), save->size());
        QVERIFY2(harness.view().rect().contains(inView),
                 qPrintable(QStringLiteral("%1,%2").arg(inView.y()).arg(inView.height())));
        QVERIFY(save->isVisible());
    }

    // In a narrow window (1600 × 1000 at scale 2 is 800 × 500) the service controls move
    // below the hero's texts instead of past the right edge.
    void heroControlsStayInSight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("beside");
        QTest::newRow("default") << QSize(1100, 760) << true;
        QTest::newRow("800 x 500") << QSize(800, 500) << false;
    }
    void heroControlsStayInSight()
    {
        QFETCH(QSize, size);
        QFETCH(bool, beside);
        ViewHarness harness;
        harness.view().resize(size);
        QCoreApplication::processEvents();
        auto* hero = harness.view().findChild<BrevantApp::StatusHeroPanel*>();
        QCOMPARE(hero->buttonsBeside(), beside);
        for (const QString& text : {QStringLiteral("启动转发"), QStringLiteral("停止转发"),
                                    QStringLiteral("重启"), QStringLiteral("检查")}) {
            QPushButton* button = ViewHarness::button(hero, text);
            const QRect inView(button->mapTo(&harness.view(), QPoint(0, 0)), button->size());
            QVERIFY2(inView.right() < harness.view().width(), qPrintable(text));
        }
    }

    void quitButtonQuitsThroughTheModel()
    {
        ViewHarness harness;
        harness.bringInto(ServiceStatus::running);
        auto* quit = harness.find<QPushButton>("quitButton");
        QCOMPARE(quit->text(), QStringLiteral("退出程序"));
        quit->click();
        QVERIFY(QTest::qWaitFor([&] { return harness.models.terminateCalls == 1; }, 10000));
        // The forwarder was stopped before the application was ended.
        QCOMPARE(harness.models.launcher->processes.back()->terminateCalls, 1);
    }

    // The copy buttons under the route line put the saved listen address, the target and the
    // initiator's discovery command on the clipboard; 复制目标 waits for a target.
    void copyButtonsCopyWhatTheServiceUses()
    {
        ViewHarness harness;
        harness.select(AppSection::status);
        QWidget* row = harness.find<QWidget>(QStringLiteral("statusCopyRow"));
        QVERIFY(row);
        QPushButton* target = ViewHarness::button(row, QStringLiteral("复制目标"));
        QVERIFY(!target->isEnabled());
        QVERIFY(!target->toolTip().isEmpty());
        harness.bringInto(ServiceStatus::running);
        QVERIFY(target->isEnabled());
        const std::pair<const char*, const char*> cases[] = {
            {"复制地址", "127.0.0.1:18082"},
            {"复制目标", "10.0.0.5:3260"},
            {"复制发现命令", "iscsiadm -m discovery -t sendtargets -p 127.0.0.1:18082"},
        };
        for (const auto& [button, copied] : cases) {
            QTest::mouseClick(ViewHarness::button(row, QString::fromUtf8(button)), Qt::LeftButton);
            QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(copied));
        }
    }

    // While the discovery URL is the shipped example, the status page says so and its button
    // opens the settings; a saved real URL takes the notice away.
    void firstRunNoticeGuidesToTheSettings()
    {
        ViewHarness harness;
        harness.select(AppSection::status);
        QWidget* notice = harness.find<QWidget>(QStringLiteral("firstRunNotice"));
        QVERIFY(notice && notice->isVisible());
        QTest::mouseClick(ViewHarness::button(notice, QStringLiteral("打开转发设置")), Qt::LeftButton);
        QCOMPARE(harness.model().selectedSection(), AppSection::settings);

        harness.model().draft().setDiscoveryURLText(QStringLiteral("http://discovery.test/port"));
        harness.model().settings().save();
        harness.models.settle();
        harness.select(AppSection::status);
        QVERIFY(!notice->isVisible());
    }

    // The settings panel shows what a check found: the target, or the cached one in use.
    void settingsPanelShowsTheTargetFound()
    {
        ViewHarness harness;
        QCOMPARE(harness.labelText(QStringLiteral("settingsCheckResult")),
                 QStringLiteral("当前目标：尚未解析"));
        harness.bringInto(ServiceStatus::running);
        QCOMPARE(harness.labelText(QStringLiteral("settingsCheckResult")),
                 QStringLiteral("当前目标：10.0.0.5:3260"));
    }
};

QUOREL_APP_TEST_MAIN(MainWindowViewTest)
#include "MainWindowViewTest.moc"
