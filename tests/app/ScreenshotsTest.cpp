#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Icons/AppIconImage.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Views/DetailGrid.h"
#include "BrevantApp/Views/LineLimitedLabel.h"
#include "BrevantApp/Views/StatusTint.h"
#include "BrevantCore/Networking/HttpClientError.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <filesystem>
#include <fstream>
#include <system_error>

using BrevantApp::AppSection;
using BrevantAppTest::ViewHarness;
using BrevantCore::ServiceStatus;

Q_DECLARE_METATYPE(ServiceStatus)
Q_DECLARE_METATYPE(AppSection)

namespace {

// A dark desktop palette, as a dark theme gives one: every page must stay legible on it.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x2b, 0x2d, 0x30);
    const QColor text(0xe8, 0xe8, 0xe8);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, QColor(0x1f, 0x20, 0x22));
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, QColor(0x3a, 0x3c, 0x40));
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(0x2f, 0x7e, 0xd8));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::ToolTipBase, window);
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
        dark.setColor(group, QPalette::Light, QColor(0x50, 0x52, 0x56));
        dark.setColor(group, QPalette::Mid, QColor(0x40, 0x42, 0x46));
        dark.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x18));
    }
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return dark;
}

// Puts the application palette back when a dark case ends.
class ScopedPalette {
public:
    explicit ScopedPalette(bool dark) : saved_(QApplication::palette()), dark_(dark)
    {
        if (dark_) {
            QApplication::setPalette(darkPalette());
        }
    }
    ~ScopedPalette()
    {
        if (dark_) {
            QApplication::setPalette(saved_);
        }
    }

private:
    QPalette saved_;
    bool dark_;
};

} // namespace

// Renders every page in the states stopped, running and failed, at the smallest and at a
// large window size, in the light and a dark palette, and the application icon, into
// build/screenshots/ so the look can be reviewed. The test runs twice, at scale 1 and with
// QT_SCALE_FACTOR=2 (files ending in @2x). It checks only that each image has the window's
// size in device pixels; the pictures are for looking at.
class ScreenshotsTest : public QObject {
    Q_OBJECT

private:
    static void writeExecutable(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    static void save(const QPixmap& picture, const QString& name)
    {
        const QString file = folder() + QLatin1Char('/') + name + scaleSuffix() + QStringLiteral(".png");
        QVERIFY2(picture.save(file), qPrintable(file));
    }

    static QString folder()
    {
        // Test programs live in build/bin; the pictures go next to it.
        const QString path =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
        QDir().mkpath(path);
        return QDir::cleanPath(path);
    }

    static QString scaleSuffix()
    {
        const qreal ratio = qApp->devicePixelRatio();
        return ratio > 1.0 ? QStringLiteral("@%1x").arg(ratio) : QString();
    }

private slots:
    void pages_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        const std::pair<ServiceStatus, const char*> statuses[] = {{ServiceStatus::stopped, "stopped"},
                                                                  {ServiceStatus::running, "running"},
                                                                  {ServiceStatus::failed, "failed"}};
        const std::pair<AppSection, const char*> sections[] = {
            {AppSection::status, "status"}, {AppSection::settings, "settings"}, {AppSection::logs, "logs"}};
        // The default size, the design minimum, a 1280 × 720 screen under a panel (the
        // minimum then follows the screen), a large window, and 1600 × 1000 at scale 2.
        const std::pair<QSize, const char*> sizes[] = {{QSize(1100, 760), ""},
                                                       {QSize(980, 680), "-minimum"},
                                                       {QSize(980, 640), "-720p"},
                                                       {QSize(1600, 1000), "-large"},
                                                       {QSize(800, 500), "-small"}};
        for (const bool dark : {false, true}) {
            for (const auto& [size, sizeName] : sizes) {
                for (const auto& [status, statusName] : statuses) {
                    for (const auto& [section, sectionName] : sections) {
                        QTest::addRow("%s-%s%s%s", sectionName, statusName, sizeName, dark ? "-dark" : "")
                            << status << section << size << dark;
                    }
                }
            }
        }
    }

    void pages()
    {
        QFETCH(ServiceStatus, status);
        QFETCH(AppSection, section);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        const ScopedPalette palette(dark);
        ViewHarness harness;
        harness.view().resize(size);
        harness.bringInto(status);
        harness.select(section);
        QTest::qWait(50);
        const QPixmap picture = harness.view().grab();
        QCOMPARE(picture.size(), size * picture.devicePixelRatio());
        const QString file = folder() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) +
                             scaleSuffix() + QStringLiteral(".png");
        QVERIFY2(picture.save(file), qPrintable(file));
    }

    // The status page from the click on 启动转发 until a slow discovery server answers.
    void statusWhileStarting()
    {
        ViewHarness harness;
        harness.models.resolver->hold();
        harness.model().startService();
        QVERIFY(harness.models.resolver->waitForLookups(1));
        QTest::qWait(50);
        const QPixmap picture = harness.view().grab();
        const QString file =
            folder() + QStringLiteral("/status-starting") + scaleSuffix() + QStringLiteral(".png");
        QVERIFY2(picture.save(file), qPrintable(file));
        harness.models.resolver->release();
    }

    // Forwarding on the cached target after a failed lookup: the hero says so, with the
    // time of the last successful lookup.
    void statusPageOnTheCachedTarget()
    {
        ViewHarness harness;
        // A socat where the page looks for one, so that the page shows a working setup.
        writeExecutable(harness.models.socatPath());
        harness.bringInto(ServiceStatus::running);
        harness.models.resolver->failWith(BrevantCore::HttpClientError(
            "Failed to connect to discovery.example.com port 443 after 3 ms: Couldn't connect to server",
            CURLE_COULDNT_CONNECT));
        harness.model().checkNow();
        harness.models.settle();
        QTest::qWait(50);
        const auto* line = harness.find("heroFallback");
        QVERIFY(line && line->isVisible());
        QVERIFY2(line->text().startsWith(
                     QStringLiteral("动态地址接口不可用，正在使用缓存目标 10.0.0.5:3260（上次成功获取：")),
                 qPrintable(line->text()));
        save(harness.view().grab(), QStringLiteral("status-cached-target"));

        // The next successful lookup clears it.
        harness.models.resolver->answer("10.0.0.5", 3260);
        harness.model().checkNow();
        harness.models.settle();
        QVERIFY(!line->isVisible());
    }

    // socat listens but the target refuses every connection: after the threshold's checks
    // the hero, the sidebar and the tray say 目标不可达 in the failure colour, with why; the
    // forwarder stays; the first check that connects makes it 运行中 again.
    void statusPageWithAnUnreachableTarget()
    {
        ViewHarness harness;
        writeExecutable(harness.models.socatPath());
        harness.bringInto(ServiceStatus::running);
        harness.models.targetProbe->setDefault(BrevantTest::FakeConnectProbe::refused());
        const auto threshold = harness.model().state().savedConfig().failureThreshold;
        for (std::int64_t check = 0; check < threshold; ++check) {
            QCOMPARE(harness.find("heroTitle")->text(), QStringLiteral("运行中"));
            QVERIFY(harness.models.scheduler->fire());
            harness.models.settle();
        }
        QTest::qWait(50);
        QCOMPARE(harness.model().state().status(), ServiceStatus::running);
        QCOMPARE(harness.find("heroTitle")->text(), QStringLiteral("目标不可达"));
        QVERIFY(harness.find("heroSubtitle")
                    ->text()
                    .startsWith(QStringLiteral("10.0.0.5:3260 无法连接（连接被拒绝）。")));
        QCOMPARE(harness.find("summaryTitle")->text(), QStringLiteral("目标不可达"));
        QVERIFY(harness.find("summaryExplanation")->isVisible());
        const QColor red = BrevantApp::StatusTint::of(ServiceStatus::failed);
        QCOMPARE(harness.find("heroTitle")->palette().color(QPalette::WindowText), red);
        save(harness.view().grab(), QStringLiteral("status-target-unreachable"));

        harness.models.targetProbe->setDefault(BrevantTest::FakeConnectProbe::connected());
        QVERIFY(harness.models.scheduler->fire());
        harness.models.settle();
        QCOMPARE(harness.find("heroTitle")->text(), QStringLiteral("运行中"));
        QVERIFY(!harness.find("summaryExplanation")->isVisible());
    }

    // A failed start in Chinese words above socat's missing file, as 最近错误 shows it.
    void statusPageWithAnExplainedFailure()
    {
        ViewHarness harness;
        harness.models.launcher->failure = std::make_exception_ptr(
            std::system_error(ENOENT, std::generic_category(), "cannot launch /usr/bin/socat"));
        harness.model().startService();
        harness.models.settle();
        QTest::qWait(50);
        const auto* details = harness.find<BrevantApp::DetailGrid>("detailGrid");
        QCOMPARE(details->rows().mid(2),
                 (BrevantApp::DetailGrid::Rows{
                     {QStringLiteral("最近错误"), QStringLiteral("未找到 socat，请安装 socat 软件包。")},
                     {QStringLiteral("错误详情"),
                      QStringLiteral("cannot launch /usr/bin/socat: No such file or directory")}}));
        save(harness.view().grab(), QStringLiteral("status-failed-explained"));
    }

    void icon()
    {
        for (const int pixels : {34, 128, 512}) {
            const QString file = folder() + QStringLiteral("/icon-%1%2.png").arg(pixels).arg(scaleSuffix());
            QVERIFY2(BrevantApp::AppIconImage::render(pixels).save(file), qPrintable(file));
        }
    }
};

QUOREL_APP_TEST_MAIN(ScreenshotsTest)
#include "ScreenshotsTest.moc"
