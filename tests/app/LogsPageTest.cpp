#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Views/LogView.h"
#include "BrevantApp/Views/LogsPage.h"
#include "BrevantCore/Logging/LogManager.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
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
        harness.models.showLog("");
        QCOMPARE(view->toPlainText(), QStringLiteral("暂无日志"));
        harness.models.showLog("[2026-01-01 09:00:00] older\n[2026-01-01 10:00:00] newest\n");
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
        harness.models.showLog("[2026-01-01 10:00:00] copied line\n");
        ViewHarness::button(harness.view().logsPage(), QStringLiteral("复制日志"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[2026-01-01 10:00:00] copied line"));
    }

    // Clearing asks first, naming the file; only the confirming button clears, and the
    // default (Return) and Escape keep the log.
    void clearAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("confirmed") << "清空日志" << true;
        QTest::newRow("取消") << "取消" << false;
        QTest::newRow("Return takes the default") << "Return" << false;
        QTest::newRow("Escape") << "Escape" << false;
    }
    void clearAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        ViewHarness harness;
        harness.select(AppSection::logs);
        QVERIFY(!harness.models.readLog().empty());
        ViewHarness::button(harness.view().logsPage(), QStringLiteral("清空日志"))->click();
        auto* box = harness.view().logsPage()->findChild<QMessageBox*>("clearLogsConfirmation");
        QVERIFY(box);
        QVERIFY(box->isVisible());
        const QString file = QString::fromStdString(harness.models.logFile().string());
        QVERIFY2(box->informativeText().contains(file), qPrintable(box->informativeText()));
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("取消"));
        harness.models.settle();
        QVERIFY(!harness.models.readLog().empty());

        if (answer == "Return" || answer == "Escape") {
            QTest::keyClick(box, answer == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        } else {
            ViewHarness::button(box, answer)->click();
        }
        harness.models.settle();
        const bool empty = harness.models.readLog().find("Configuration loaded") == std::string::npos;
        QVERIFY2(empty == cleared, harness.models.readLog().c_str());
    }

    // A health check's new preview keeps the rows the user scrolled to and the text they
    // selected; a view at the newest lines shows the new ones; a cleared log starts over.
    void aNewPreviewKeepsScrollAndSelection_data()
    {
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("dropped");
        QTest::newRow("scrolled down, two new lines") << 40 << 2 << 0;
        QTest::newRow("scrolled down, old lines fall off the end") << 40 << 3 << 3;
        QTest::newRow("at the newest lines") << 0 << 2 << 0;
        QTest::newRow("nothing new") << 40 << 0 << 0;
    }
    void aNewPreviewKeepsScrollAndSelection()
    {
        QFETCH(int, firstRow);
        QFETCH(int, added);
        QFETCH(int, dropped);
        ViewHarness harness;
        harness.select(AppSection::logs);
        const auto preview = [](int newest, int count) {
            QStringList lines;
            for (int line = newest; line > newest - count; --line) {
                lines << QStringLiteral("[2026-01-01 10:00:00] line %1 from 127.0.0.1:%2")
                             .arg(line)
                             .arg(30000 + line);
            }
            return lines.join(QLatin1Char('\n'));
        };
        harness.models.showPreview(preview(200, 200));
        BrevantApp::LogView* view = harness.view().logsPage()->logView();
        QScrollBar* rows = view->verticalScrollBar();
        QTRY_VERIFY(rows->maximum() > 60);
        // Select "line 150" in its row.
        const QString selected = QStringLiteral("line 150");
        QTextCursor cursor = view->document()->find(selected);
        QVERIFY(!cursor.isNull());
        view->setTextCursor(cursor);
        rows->setValue(firstRow);
        QCOMPARE(rows->value(), firstRow);
        const auto topLine = [view] { return view->cursorForPosition(QPoint(4, 4)).block().text(); };
        const QString topBefore = topLine();

        harness.models.showPreview(preview(200 + added, 200 + added - dropped));
        QCoreApplication::processEvents();
        QCOMPARE(view->toPlainText(), preview(200 + added, 200 + added - dropped));
        QCOMPARE(view->textCursor().selectedText(), selected);
        QCOMPARE(rows->value(), firstRow == 0 ? 0 : firstRow + added);
        // The same line is at the top, unless the view follows the newest lines.
        QCOMPARE(topLine(), firstRow == 0 ? view->document()->firstBlock().text() : topBefore);

        harness.models.showPreview(QString());
        QCOMPARE(view->toPlainText(), QStringLiteral("暂无日志"));
    }

    // No wrapping: a long line's rest never starts a row of its own.
    void longLinesScrollSideways()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        BrevantApp::LogView* view = harness.view().logsPage()->logView();
        harness.models.showPreview(QStringLiteral("[2026-01-01 10:00:00] ") + QString(400, QLatin1Char('x')) +
                                   QStringLiteral(" 127.0.0.1:37637"));
        QCOMPARE(view->lineWrapMode(), QPlainTextEdit::NoWrap);
        QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(view->document()->firstBlock().layout()->lineCount(), 1);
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
