/*
 * Checks how a service status is shown (tint, titles, symbols) and how addresses, commands and
 * runtime lines are worded. Most tests come in pairs: a slot ending in _data fills a table, then
 * Qt Test calls the slot of the same name once per row, which fetches its input and compares the
 * results with the named columns. The symbol tests render into images and judge single pixels
 * instead. Two tests change process-wide settings, the default locale and the icon theme, and set
 * them again at their end because all slots share one process.
 */
#include "TestEnvironment.h"

#include "BrevantApp/Icons/SymbolIcon.h"
#include "BrevantApp/Icons/SymbolPainter.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Views/StatusTint.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using BrevantApp::DisplayTexts;
using BrevantApp::StatusPresentation;
using BrevantApp::StatusTint;
using BrevantApp::ViewStyle;
using BrevantCore::ServiceStatus;

// Lets the enum travel through QVariant as a table column; the macro has to stand at global scope,
// outside any namespace.
Q_DECLARE_METATYPE(ServiceStatus)

// The presentation table of the six statuses, the composed texts every view shares, the
// monospace rule, and that every symbol name the windows and the tray use can be drawn.
class StatusPresentationTest : public QObject {
    Q_OBJECT

private slots:
    // Columns must be added before the first row, and each row streams its values in column order.
    // The text columns share one type, so two swapped strings would still compile and only show up
    // as a failed comparison.
    void presentationPerStatus_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("hero");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("bigSymbol");
        QTest::addColumn<QString>("menuBarSymbol");
        QTest::addColumn<QString>("heroSubtitle");
        QTest::addColumn<QString>("settingsDescription");
        // Taken from the live palette rather than written as a number, so the expected grey
        // follows the desktop's colours. It needs the application object to exist already.
        const QColor grey = ViewStyle::secondary(QApplication::palette());
        QTest::newRow("stopped") << ServiceStatus::stopped << grey << "关闭"
                                 << "已关闭"
                                 << "已停止"
                                 << "已停止"
                                 << "pause.circle.fill"
                                 << "circle"
                                 << "本机端口没有转发服务。"
                                 << "转发服务当前未运行，配置保存后需要手动启动。";
        QTest::newRow("starting") << ServiceStatus::starting << QColor(0xFF, 0x95, 0x00) << "启动中"
                                  << "启动中"
                                  << "启动中"
                                  << "正在启动"
                                  << "arrow.up.circle.fill"
                                  << "arrow.triangle.2.circlepath.circle.fill"
                                  << "正在建立本机监听和目标转发。"
                                  << "正在启动本地监听和转发进程。";
        // QColor compares 16-bit channels, so this green has to be built from the same fractions
        // as the tint under test. 0.08 is stored as 5243, while an 8-bit 20 would be stored as
        // 5140 and compare unequal.
        QTest::newRow("running") << ServiceStatus::running << QColor::fromRgbF(0.08f, 0.52f, 0.24f)
                                 << "运行中"
                                 << "运行中"
                                 << "运行中"
                                 << "运行中"
                                 << "checkmark.circle.fill"
                                 << "arrow.left.arrow.right.circle.fill"
                                 << "转发服务正在工作。"
                                 << "转发服务正在运行，本机 iSCSI 客户端可连接本地监听地址。";
        // Shares its tint and menu bar symbol with "stopped"; the big symbol and the texts tell
        // the two apart. The wording also differs by place: 关闭中 in summary and hero, 停止中 in the
        // menu, 正在停止 on the badge.
        QTest::newRow("stopping") << ServiceStatus::stopping << grey << "关闭中"
                                  << "关闭中"
                                  << "停止中"
                                  << "正在停止"
                                  << "stop.circle.fill"
                                  << "circle"
                                  << "正在关闭当前转发进程。"
                                  << "正在停止当前转发进程。";
        QTest::newRow("failed") << ServiceStatus::failed << QColor(0xFF, 0x3B, 0x30) << "异常"
                                << "异常"
                                << "异常"
                                << "异常"
                                << "exclamationmark.triangle.fill"
                                << "exclamationmark.triangle.fill"
                                << "转发服务需要处理错误后再运行。"
                                << "转发服务出现异常，请查看最近错误或运行日志。";
        // Same tint and menu bar symbol as "starting", so only the big symbol and the texts
        // differ.
        QTest::newRow("checking") << ServiceStatus::checking << QColor(0xFF, 0x95, 0x00) << "检查中"
                                  << "检查中"
                                  << "检查中"
                                  << "正在检查"
                                  << "arrow.triangle.2.circlepath.circle.fill"
                                  << "arrow.triangle.2.circlepath.circle.fill"
                                  << "正在检查目标地址和本机监听。"
                                  << "正在检查目标地址、监听端口和转发进程状态。";
    }

    void presentationPerStatus()
    {
        QFETCH(ServiceStatus, status);
        QFETCH(QColor, tint);
        // A failed comparison returns from the slot, so the later checks are skipped for that row,
        // but the other rows still run.
        QCOMPARE(StatusTint::of(status), tint);
        QTEST(StatusPresentation::summaryTitle(status), "summary");
        QTEST(StatusPresentation::heroTitle(status), "hero");
        QTEST(StatusPresentation::menuTitle(status), "menu");
        QTEST(StatusPresentation::badgeTitle(status), "badge");
        QTEST(StatusPresentation::bigSymbol(status), "bigSymbol");
        QTEST(StatusPresentation::menuBarSymbol(status), "menuBarSymbol");
        QTEST(StatusPresentation::heroSubtitle(status), "heroSubtitle");
        QTEST(StatusPresentation::settingsDescription(status), "settingsDescription");
    }

    void listenAddressHasNoGrouping()
    {
        // A locale that groups thousands must not reach the port.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The host is left untouched for the first comparison, which therefore also pins the
        // default listen host to 127.0.0.1.
        BrevantCore::ForwarderConfig config = BrevantCore::ForwarderConfig::defaults();
        config.listenPort = 3260;
        QCOMPARE(DisplayTexts::listenAddressText(config), QStringLiteral("127.0.0.1:3260"));
        config.listenHost = "0.0.0.0";
        config.listenPort = 18082;
        QCOMPARE(DisplayTexts::listenAddressText(config), QStringLiteral("0.0.0.0:18082"));
        // The default locale is process-wide; without this the tests that follow would run with US
        // digit grouping, where 18082 can come out as 18,082.
        QLocale::setDefault(QLocale::c());
    }

    // Two whole phrases are reworded, and the space before "socat" goes with them. Text around a
    // phrase, such as the PID, stays as it is, and repeated phrases are all replaced.
    void runtimeDisplayText_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own forwarder") << "App 启动的 socat [PID=4000]"
                                       << "App 启动的转发进程 [PID=4000]";
        QTest::newRow("foreign forwarder") << "检测到已有 socat [PID=77]"
                                           << "检测到已有转发进程 [PID=77]";
        QTest::newRow("neither") << "端口被 nginx 占用 [PID=812]"
                                 << "端口被 nginx 占用 [PID=812]";
        QTest::newRow("both, twice") << "App 启动的 socat / 检测到已有 socat / App 启动的 socat"
                                     << "App 启动的转发进程 / 检测到已有转发进程 / App 启动的转发进程";
        // With a small "a" the phrase does not match. The row also shows that the word "socat"
        // alone is not replaced.
        QTest::newRow("case matters") << "app 启动的 socat"
                                      << "app 启动的 socat";
        QTest::newRow("empty") << ""
                               << "";
    }

    void runtimeDisplayText()
    {
        QFETCH(QString, runtime);
        QTEST(DisplayTexts::runtimeDisplayText(runtime), "shown");
    }

    void targetText()
    {
        // An unresolved target yields a placeholder text instead of an empty string or a bare
        // colon.
        QCOMPARE(DisplayTexts::targetText(std::nullopt), QStringLiteral("尚未解析"));
        QCOMPARE(DisplayTexts::targetText(BrevantCore::TargetEndpoint("10.0.0.5", 3260)),
                 QStringLiteral("10.0.0.5:3260"));
    }

    // The rows expect an ASCII colon to give monospace in both places, while a PID without a colon
    // gives it in a tile only. The full-width colon in the last row is a different character and
    // does not count.
    void monospaceRule_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("inTile");
        QTest::addColumn<bool>("inDetailGrid");
        QTest::newRow("host and port") << "127.0.0.1:18082" << true << true;
        QTest::newRow("url") << "http://example.com/x" << true << true;
        QTest::newRow("PID without colon") << "App 启动的转发进程 [PID=4000]" << true << false;
        QTest::newRow("plain text") << "尚未解析" << false << false;
        QTest::newRow("lower-case pid") << "pid 4" << false << false;
        QTest::newRow("full-width colon") << "错误：失败" << false << false;
    }

    void monospaceRule()
    {
        QFETCH(QString, value);
        // The second argument picks the place: true for a tile, false for the detail grid.
        QTEST(ViewStyle::wantsMonospace(value, true), "inTile");
        QTEST(ViewStyle::wantsMonospace(value, false), "inDetailGrid");
    }

    void everySymbolIsDrawn_data()
    {
        QTest::addColumn<QString>("symbol");
        // Kept by hand: a symbol newly used in a view or in the status table is covered only once
        // its name is added here.
        for (const char* name : {"circle.grid.2x2",
                                 "gearshape",
                                 "doc.text",
                                 "power",
                                 "pause.circle.fill",
                                 "arrow.up.circle.fill",
                                 "checkmark.circle.fill",
                                 "stop.circle.fill",
                                 "exclamationmark.triangle.fill",
                                 "arrow.triangle.2.circlepath.circle.fill",
                                 "circle",
                                 "arrow.left.arrow.right.circle.fill",
                                 "network",
                                 "arrow.forward.circle",
                                 "terminal",
                                 "clock",
                                 "doc.on.doc",
                                 "folder",
                                 "arrow.clockwise",
                                 "trash",
                                 "macwindow",
                                 "play.fill",
                                 "stop.fill",
                                 "checkmark.shield"}) {
            // The symbol doubles as the row name, so a failure report says which one could not be
            // drawn.
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void everySymbolIsDrawn()
    {
        QFETCH(QString, symbol);
        const QColor colour(10, 200, 30);
        const QImage image = BrevantApp::SymbolIcon::drawnIcon(symbol, colour).pixmap(32, 32).toImage();
        QVERIFY(!image.isNull());
        int painted = 0;
        // The loops take the image's own size, since a scaled display can return more pixels than
        // the 32 by 32 asked for.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Faint edge pixels are left out because premultiplied storage distorts their
                // colour: at alpha 2 a green of 200 is stored as 2 and reads back as 255. Nearly
                // opaque pixels must have a green between 193 and 207, which rules out black and
                // white.
                if (pixel.alpha() > 200) {
                    ++painted;
                    // Drawn in the asked colour only, so a tint reads the same everywhere.
                    QVERIFY2(qAbs(pixel.green() - colour.green()) < 8, qPrintable(symbol));
                }
            }
        }
        // Demands at least 21 painted pixels, about 2 percent of a 32 by 32 image, so a name that
        // draws nothing or a stray dot fails.
        QVERIFY2(painted > 20, qPrintable(QStringLiteral("%1 drew %2 pixels").arg(symbol).arg(painted)));
    }

    void fillSymbolsLetTheBackgroundThrough()
    {
        // The mark of a ".fill" symbol is cut out: its centre shows what lies beneath.
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so the background has to be filled before
        // anything is painted or compared.
        image.fill(Qt::white);
        QPainter painter(&image);
        BrevantApp::SymbolPainter::paint(painter, QRectF(0, 0, 48, 48), QStringLiteral("stop.circle.fill"),
                                         Qt::red);
        painter.end();
        // Both comparisons are exact, so the points must keep clear of smoothed edges: (24, 24) is
        // the middle of the mark, and (24, 8) lies 16 pixels above it, in the disc.
        QCOMPARE(image.pixelColor(24, 24), QColor(Qt::white));
        QCOMPARE(image.pixelColor(24, 8), QColor(Qt::red));
    }

    // A desktop theme that has icons of the very names a theme lookup would try ("folder",
    // "system-shutdown", "security-high"...), all plain red: none of them may show up.
    void symbolsAreDrawnEvenWhenTheThemeHasTheIcon()
    {
        // The directory and the theme inside it are deleted when this object goes out of scope, so
        // it has to outlive every icon lookup below.
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        QDir root(themes.path());
        QVERIFY(root.mkpath(QStringLiteral("loud/16x16")));
        QFile index(root.filePath(QStringLiteral("loud/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The Directories entry must match the folder made above, and the fixed size of 16 matches
        // the 16 by 16 pixmaps requested later.
        index.write("[Icon Theme]\nName=Loud\nDirectories=16x16\n\n[16x16]\nSize=16\nType=Fixed\n");
        // Closing flushes the buffered text to disk, where the icon loader will read it.
        index.close();
        const QStringList names{"folder",           "system-shutdown",   "security-high",
                                "edit-copy",        "view-refresh",      "media-playback-start",
                                "appointment-soon", "preferences-system"};
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        for (const QString& name : names) {
            QVERIFY(red.save(root.filePath(QStringLiteral("loud/16x16/%1.png").arg(name))));
        }
        // Both settings belong to the whole process, so they are remembered here and put back at
        // the end.
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("loud"));
        // Proves that the red theme is really active; otherwise finding no red pixels later would
        // mean nothing.
        QVERIFY(QIcon::hasThemeIcon(QStringLiteral("folder")));

        for (const char* symbol : {"folder", "power", "checkmark.shield", "doc.on.doc", "arrow.clockwise",
                                   "play.fill", "clock", "gearshape"}) {
            // Black is requested so that any red in the result can only have come from the theme's
            // files.
            const QImage drawn =
                BrevantApp::SymbolIcon::icon(QString::fromLatin1(symbol), Qt::black).pixmap(16, 16).toImage();
            int redPixels = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    // The conditions are evaluated before the ?:, so each pixel adds 1 or 0. Theme
                    // red (255, 0, 0) counts, the requested black (0, 0, 0) does not, and fully
                    // transparent pixels are ignored.
                    redPixels += pixel.alpha() > 0 && pixel.red() > 128 && pixel.green() < 64 ? 1 : 0;
                }
            }
            QVERIFY2(redPixels == 0, symbol);
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
    }

    void initiatorCommand_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("command");
        QTest::newRow("loopback") << "127.0.0.1" << 18082
                                  << "iscsiadm -m discovery -t sendtargets -p 127.0.0.1:18082";
        QTest::newRow("no digit grouping")
            << "10.0.0.1" << 3260 << "iscsiadm -m discovery -t sendtargets -p 10.0.0.1:3260";
        // An IPv6 address contains colons itself, so without brackets the port could not be told
        // apart from the address.
        QTest::newRow("IPv6 in brackets")
            << "::1" << 18082 << "iscsiadm -m discovery -t sendtargets -p [::1]:18082";
    }
    void initiatorCommand()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        BrevantCore::ForwarderConfig config = BrevantCore::ForwarderConfig::defaults();
        // The command is built from the listen address, not the target: an initiator connects to
        // the local forwarder. The other fields keep their defaults.
        config.listenHost = host.toStdString();
        config.listenPort = port;
        QTEST(DisplayTexts::initiatorCommand(config), "command");
    }
};

// Q_OBJECT is used in a .cpp file here, so the generated moc code has to be included after the
// class definition.
QUOREL_APP_TEST_MAIN(StatusPresentationTest)
#include "StatusPresentationTest.moc"
