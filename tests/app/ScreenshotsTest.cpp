#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Views/AppIconView.h"

#include <QDir>
#include <QPixmap>

using BrevantApp::AppSection;
using BrevantAppTest::ViewHarness;
using BrevantCore::ServiceStatus;

Q_DECLARE_METATYPE(ServiceStatus)
Q_DECLARE_METATYPE(AppSection)

// Renders every page in the states stopped, running and failed, and the application icon,
// into build/screenshots/ so the look can be reviewed; checks only that the images exist.
class ScreenshotsTest : public QObject {
    Q_OBJECT

private:
    static QString folder()
    {
        // Test programs live in build/bin; the pictures go next to it.
        const QString path =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
        QDir().mkpath(path);
        return QDir::cleanPath(path);
    }

private slots:
    void pages_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<AppSection>("section");
        const std::pair<ServiceStatus, const char*> statuses[] = {{ServiceStatus::stopped, "stopped"},
                                                                  {ServiceStatus::running, "running"},
                                                                  {ServiceStatus::failed, "failed"}};
        const std::pair<AppSection, const char*> sections[] = {
            {AppSection::status, "status"}, {AppSection::settings, "settings"}, {AppSection::logs, "logs"}};
        for (const auto& [status, statusName] : statuses) {
            for (const auto& [section, sectionName] : sections) {
                QTest::addRow("%s-%s", sectionName, statusName) << status << section;
            }
        }
    }

    void pages()
    {
        QFETCH(ServiceStatus, status);
        QFETCH(AppSection, section);
        ViewHarness harness;
        harness.bringInto(status);
        harness.select(section);
        QTest::qWait(50);
        const QPixmap picture = harness.view().grab();
        QCOMPARE(picture.size(), QSize(1100, 760));
        const QString file =
            folder() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) + ".png";
        QVERIFY2(picture.save(file), qPrintable(file));
    }

    void icon()
    {
        for (const int pixels : {34, 128, 512}) {
            const QString file = folder() + QStringLiteral("/icon-%1.png").arg(pixels);
            QVERIFY2(BrevantApp::AppIconView::render(pixels).save(file), qPrintable(file));
        }
    }
};

QUOREL_APP_TEST_MAIN(ScreenshotsTest)
#include "ScreenshotsTest.moc"
