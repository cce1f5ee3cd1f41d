#include "TestEnvironment.h"

#include "BrevantApp/Icons/AppIconImage.h"
#include "BrevantApp/Icons/ForwarderGlyph.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Views/AppRuntimeIcon.h"
#include "BrevantApp/Views/StatusTint.h"
#include "BrevantApp/Views/TrayIconImage.h"

#include <QIcon>

using BrevantApp::AppIconImage;

namespace {

bool near(const QColor& actual, const QColor& expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

// The drawn application icon: its geometry, colours, rendered sizes, and installing it as
// the window icon only once.
class AppIconTest : public QObject {
    Q_OBJECT

private slots:
    void glyphPath()
    {
        // x0 = 10, x1 = 110, y0 = 20, y1 = 60, ym = 40, W = 100.
        const QPainterPath path = BrevantApp::ForwarderGlyph::path(QRectF(10, 20, 100, 40));
        QCOMPARE(path.elementCount(), 9);
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(10, 60));
        QVERIFY(path.elementAt(0).isMoveTo());
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(34, 60));
        QVERIFY(path.elementAt(2).type == QPainterPath::CurveToElement);
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(46, 60));
        QCOMPARE(QPointF(path.elementAt(3)), QPointF(48, 40));
        QCOMPARE(QPointF(path.elementAt(4)), QPointF(64, 40));
        QCOMPARE(QPointF(path.elementAt(5)), QPointF(110, 40));
        QVERIFY(path.elementAt(6).isMoveTo());
        QCOMPARE(QPointF(path.elementAt(6)), QPointF(88, 20));
        QCOMPARE(QPointF(path.elementAt(7)), QPointF(110, 40));
        QCOMPARE(QPointF(path.elementAt(8)), QPointF(88, 60));
    }

    void measuresScaleWithTheSize_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<double>("dotDiameter");
        QTest::newRow("sidebar, 34") << 34.0 << 3.23 << 5.44;
        QTest::newRow("application icon, 512") << 512.0 << 48.64 << 81.92;
    }

    void measuresScaleWithTheSize()
    {
        QFETCH(double, size);
        QTEST(qRound(AppIconImage::arrowLineWidthRatio * size * 100) / 100.0, "lineWidth");
        QTEST(qRound(AppIconImage::dotDiameterRatio * size * 100) / 100.0, "dotDiameter");
    }

    void renderedColours_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::newRow("128") << 128;
        QTest::newRow("1024") << 1024;
    }

    void renderedColours()
    {
        QFETCH(int, pixels);
        const QImage image = AppIconImage::render(pixels);
        QCOMPARE(image.size(), QSize(pixels, pixels));
        const auto at = [&](double x, double y) {
            return image.pixelColor(qRound(x * pixels), qRound(y * pixels));
        };
        // The dot, a quarter of the edge right of the centre.
        QVERIFY(near(at(0.75, 0.5), QColor::fromRgbF(0.56f, 0.97f, 0.64f), 3));
        // The arrow's horizontal run through the middle.
        QVERIFY(near(at(0.6, 0.5), QColor::fromRgbF(0.82f, 0.96f, 1.00f), 3));
        // The gradient: darker towards the top-leading corner than towards the bottom-trailing.
        const QColor topLeading = at(0.2, 0.2);
        const QColor bottomTrailing = at(0.8, 0.8);
        QVERIFY(topLeading.blue() < bottomTrailing.blue());
        QVERIFY(near(topLeading, QColor::fromRgbF(0.04f, 0.20f, 0.34f), 40));
        QCOMPARE(at(0.5, 0.2).alpha(), 255);
        // Outside the rounded corner only the faint shadow is left.
        QVERIFY(image.pixelColor(0, 0).alpha() < 60);
    }

    // The tray icon is Quorel's own icon with the status on a badge, handed over as pixels:
    // an icon name would reach a StatusNotifierItem host as a name no theme has.
    void trayIconIsTheAppIconWithTheStatusBadge()
    {
        using BrevantCore::ServiceStatus;
        QList<QImage> images;
        for (const auto status : {ServiceStatus::stopped, ServiceStatus::starting, ServiceStatus::running,
                                  ServiceStatus::stopping, ServiceStatus::failed, ServiceStatus::checking}) {
            const QIcon icon = BrevantApp::TrayIconImage::icon(status);
            QVERIFY(icon.name().isEmpty());
            for (const int pixels : {16, 22, 24, 32, 48, 64}) {
                QVERIFY2(icon.availableSizes().contains(QSize(pixels, pixels)),
                         qPrintable(QString::number(pixels)));
            }
            const QImage image = BrevantApp::TrayIconImage::render(status, 64);
            // The application's blue where the badge leaves it be, whatever the status.
            const QColor identity = image.pixelColor(14, 14);
            QVERIFY2(identity.blue() > identity.red() + 30 && identity.alpha() == 255,
                     qPrintable(identity.name()));
            // The badge: white round the symbol, at the lower right corner.
            const int badge = qRound(64 * BrevantApp::TrayIconImage::badgeRatio);
            const QColor rim = image.pixelColor(64 - badge / 2, 61);
            QVERIFY2(rim.lightness() > 200, qPrintable(rim.name()));
            // The status symbol in the status's tint on it.
            const QColor tint = BrevantApp::StatusTint::of(status);
            int tinted = 0;
            for (int y = 64 - badge; y < 64; ++y) {
                for (int x = 64 - badge; x < 64; ++x) {
                    tinted += near(image.pixelColor(x, y), tint, 12) ? 1 : 0;
                }
            }
            QVERIFY2(tinted > badge * badge / 25, qPrintable(tint.name()));
            images.append(image);
        }
        // Stopped and stopping share their symbol; each other status looks its own.
        QCOMPARE(images[0], images[3]);
        QVERIFY(images[0] != images[2]);
        QVERIFY(images[2] != images[4]);
        QVERIFY(images[4] != images[1]);
    }

    void installsOnceAndKeepsAnExistingIcon()
    {
        QVERIFY(QApplication::windowIcon().isNull());
        BrevantApp::AppRuntimeIcon::install();
        const QIcon installed = QApplication::windowIcon();
        QVERIFY(!installed.isNull());
        QVERIFY(installed.availableSizes().contains(QSize(1024, 1024)) ||
                installed.availableSizes().contains(QSize(512, 512)));
        QVERIFY(installed.availableSizes().contains(QSize(32, 32)));
        const qint64 key = installed.cacheKey();
        BrevantApp::AppRuntimeIcon::install();
        QCOMPARE(QApplication::windowIcon().cacheKey(), key);
    }
};

QUOREL_APP_TEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
