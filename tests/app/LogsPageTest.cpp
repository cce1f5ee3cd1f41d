#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Views/LogsPage.h"
#include "BrevantCore/Logging/LogManager.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <chrono>

using BrevantApp::AppSection;
using BrevantAppTest::ViewHarness;

// The log view and the four buttons of the logs page.
class LogsPageTest : public QObject {
    Q_OBJECT

private slots:
    void emptyLogShowsAPlaceholder()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        QPlainTextEdit* view = harness.view().logsPage()->logView();
        harness.model().setLogPreview(QString());
        QCOMPARE(view->toPlainText(), QStringLiteral("暂无日志"));
        harness.model().setLogPreview(
            QStringLiteral("[2026-01-01 10:00:00] newest\n[2026-01-01 09:00:00] older"));
        QCOMPARE(view->toPlainText(),
                 QStringLiteral("[2026-01-01 10:00:00] newest\n[2026-01-01 09:00:00] older"));
        QVERIFY(view->isReadOnly());
        QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(view->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }

    void refreshReadsTheLogNewestFirst()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        BrevantCore::LogManager log(harness.models.logFile());
        for (int line = 1; line <= 520; ++line) {
            log.append("line " + std::to_string(line), std::chrono::system_clock::now());
        }
        QPlainTextEdit* view = harness.view().logsPage()->logView();
        QVERIFY(!view->toPlainText().contains(QStringLiteral("line 520")));
        ViewHarness::button(harness.view().logsPage(), QStringLiteral("刷新日志"))->click();
        QVERIFY(
            QTest::qWaitFor([&] { return view->toPlainText().contains(QStringLiteral("line 520")); }, 10000));
        const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
        QVERIFY(lines.size() <= 501);
        const int newest = static_cast<int>(lines.indexOf(QRegularExpression(QStringLiteral(".*line 520$"))));
        const int older = static_cast<int>(lines.indexOf(QRegularExpression(QStringLiteral(".*line 519$"))));
        QVERIFY(newest >= 0 && older > newest);
        QVERIFY(!view->toPlainText().contains(QStringLiteral("] line 1\n")));
    }

    void copyPutsThePreviewOnTheClipboard()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        harness.model().setLogPreview(QStringLiteral("[2026-01-01 10:00:00] copied line"));
        ViewHarness::button(harness.view().logsPage(), QStringLiteral("复制日志"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[2026-01-01 10:00:00] copied line"));
    }

    void clearEmptiesTheLog()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        QVERIFY(!harness.models.readLog().empty());
        ViewHarness::button(harness.view().logsPage(), QStringLiteral("清空日志"))->click();
        harness.models.settle();
        QVERIFY2(harness.models.readLog().find("Configuration loaded") == std::string::npos,
                 harness.models.readLog().c_str());
    }

    void everyButtonIsThereInOrder()
    {
        ViewHarness harness;
        QStringList texts;
        for (const QPushButton* candidate : harness.view().logsPage()->findChildren<QPushButton*>()) {
            texts << candidate->text();
            QVERIFY(candidate->isEnabled());
            QVERIFY(!candidate->icon().isNull());
        }
        QCOMPARE(texts, QStringList({QStringLiteral("复制日志"), QStringLiteral("打开目录"),
                                     QStringLiteral("刷新日志"), QStringLiteral("清空日志")}));
    }
};

QUOREL_APP_TEST_MAIN(LogsPageTest)
#include "LogsPageTest.moc"
