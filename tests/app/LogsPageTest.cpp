/*
 * Exercises the logs page through its own controls and compares what the view shows with what the
 * log holds. Text reaches the view in three ways: showLog() starts from log text with the oldest
 * line first, showPreview() hands over a finished preview with the newest line first, and a
 * separate LogManager appends to the file, which shows up after a refresh. LogFilter is also
 * called directly, to show that the page gives the same result as the filter alone. Clearing and
 * refreshing work asynchronously, so the tests wait before reading the file or the view.
 */
#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Service/LogFilter.h"
#include "BrevantApp/Views/LogView.h"
#include "BrevantApp/Views/LogsPage.h"
#include "BrevantApp/Views/ViewStyle.h"
#include "BrevantCore/Logging/LogManager.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>
#include <chrono>

using BrevantApp::AppSection;
using BrevantApp::LogFilter;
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
        // Starts from an empty log, so the view has to put a placeholder where there is nothing to
        // show.
        harness.models.showLog("");
        QCOMPARE(view->toPlainText(), QStringLiteral("暂无日志"));
        harness.models.showLog("[2026-01-01 09:00:00] older\n[2026-01-01 10:00:00] newest\n");
        // The preview turns the log round, and the newline at its end leaves no empty row behind.
        QCOMPARE(view->toPlainText(),
                 QStringLiteral("[2026-01-01 10:00:00] newest\n[2026-01-01 09:00:00] older"));
        QVERIFY(view->isReadOnly());
        // Read-only must not cost the user the selection, which is needed to copy a part of the
        // log.
        QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(view->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }

    void refreshReadsTheLogNewestFirst()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        BrevantCore::LogManager log(harness.models.logFile());
        // More lines than the preview holds, so that the oldest ones have to fall out of it.
        for (int line = 1; line <= 520; ++line) {
            log.append("line " + std::to_string(line), std::chrono::system_clock::now());
        }
        QPlainTextEdit* view = harness.view().logsPage()->logView();
        // Makes sure the appended lines are not there yet, so that the wait below can only be
        // ended by the refresh.
        QVERIFY(!view->toPlainText().contains(QStringLiteral("line 520")));
        ViewHarness::button(harness.view().logsPage(), QStringLiteral("刷新日志"))->click();
        QVERIFY(
            QTest::qWaitFor([&] { return view->toPlainText().contains(QStringLiteral("line 520")); }, 10000));
        const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
        QVERIFY(lines.size() <= 501);
        // Each row begins with a time stamp that the test does not know, so rows are found by how
        // they end.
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
        // What is copied equals what is displayed, so the newline that ended the log text is not
        // part of it.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[2026-01-01 10:00:00] copied line"));
    }

    // Clearing asks first, naming the file; only the confirming button clears, and the
    // default (Return) and Escape keep the log.
    void clearAsksFirst_data()
    {
        // Holds either the text of a button or the name of a key; the test clicks the first and
        // presses the second.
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
        // There has to be something to lose, or the rows that keep the log would prove nothing.
        QVERIFY(!harness.models.readLog().empty());
        ViewHarness::button(harness.view().logsPage(), QStringLiteral("清空日志"))->click();
        // click() has returned while the question is still open, so the box cannot be one that
        // blocks its caller until it is answered. It is found by its object name.
        auto* box = harness.view().logsPage()->findChild<QMessageBox*>("clearLogsConfirmation");
        QVERIFY(box);
        QVERIFY(box->isVisible());
        const QString file = QString::fromStdString(harness.models.logFile().string());
        QVERIFY2(box->informativeText().contains(file), qPrintable(box->informativeText()));
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("取消"));
        // Lets pending work finish with the box still unanswered, to show that asking alone clears
        // nothing.
        harness.models.settle();
        QVERIFY(!harness.models.readLog().empty());

        if (answer == "Return" || answer == "Escape") {
            QTest::keyClick(box, answer == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        } else {
            ViewHarness::button(box, answer)->click();
        }
        harness.models.settle();
        // Judged by an entry that was logged at start-up and not by the size of the file, so a
        // line written after the clearing does no harm.
        const bool empty = harness.models.readLog().find("Configuration loaded") == std::string::npos;
        QVERIFY2(empty == cleared, harness.models.readLog().c_str());
    }

    // A health check's new preview keeps the rows the user scrolled to and the text they
    // selected; a view at the newest lines shows the new ones; a cleared log starts over.
    void aNewPreviewKeepsScrollAndSelection_data()
    {
        // firstRow is the row scrolled to, added counts the new lines on top and dropped the old
        // ones lost at the bottom. From row 40, two new lines must lead to row 42, and three new
        // with three lost to row 43, since a loss at the end moves nothing above it. From row 0
        // the view stays at 0.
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
        // The range of the scroll bar may be settled later, so it is awaited; more than 60 leaves
        // room for the furthest row used here, 43.
        QTRY_VERIFY(rows->maximum() > 60);
        // Select "line 150" in its row.
        const QString selected = QStringLiteral("line 150");
        QTextCursor cursor = view->document()->find(selected);
        QVERIFY(!cursor.isNull());
        view->setTextCursor(cursor);
        rows->setValue(firstRow);
        QCOMPARE(rows->value(), firstRow);
        // A point just inside the upper left corner lies in the first visible row, so this gives
        // the text the user sees at the top.
        const auto topLine = [view] { return view->cursorForPosition(QPoint(4, 4)).block().text(); };
        const QString topBefore = topLine();

        harness.models.showPreview(preview(200 + added, 200 + added - dropped));
        // Gives work put off to the event loop its turn, so that the positions read below are
        // final.
        QCoreApplication::processEvents();
        QCOMPARE(view->toPlainText(), preview(200 + added, 200 + added - dropped));
        QCOMPARE(view->textCursor().selectedText(), selected);
        // QPlainTextEdit scrolls by lines and not by pixels, so the value is a row number and
        // grows by exactly the lines put on top.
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
        // The space before the address is where wrapping would break the line, and the 400 letters
        // make it wider than the view.
        harness.models.showPreview(QStringLiteral("[2026-01-01 10:00:00] ") + QString(400, QLatin1Char('x')) +
                                   QStringLiteral(" 127.0.0.1:37637"));
        QCOMPARE(view->lineWrapMode(), QPlainTextEdit::NoWrap);
        QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);
        // Counts the rows that one line of the log takes up on screen; with wrapping on it would
        // be more than one.
        QCOMPARE(view->document()->firstBlock().layout()->lineCount(), 1);
    }

    void filterAndSearch_data()
    {
        // The level is carried as an int, the form in which the combo box is searched for it
        // below. The last column names the expected lines by their short keys, in the order they
        // are shown.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("shown");
        const auto all = int(LogFilter::Level::all);
        const auto warnings = int(LogFilter::Level::warningsAndErrors);
        const auto errors = int(LogFilter::Level::errors);
        QTest::newRow("everything") << all << ""
                                    << "E1\nW1\nP1\nNE\nNW";
        QTest::newRow("warnings and errors, also of a named forwarder") << warnings << ""
                                                                        << "E1\nW1\nNE\nNW";
        QTest::newRow("errors only") << errors << ""
                                     << "E1\nNE";
        QTest::newRow("search, any case") << all << "SOCAT"
                                          << "P1\nNE";
        QTest::newRow("search within errors") << errors << "socat"
                                              << "NE";
        QTest::newRow("surrounding spaces are no part of the search") << all << "  Resolved  "
                                                                      << "W1";
        // A word in the text that only looks like a level is no level.
        QTest::newRow("an ERROR inside a message is no error") << errors << "here"
                                                               << "";
    }
    void filterAndSearch()
    {
        QFETCH(int, level);
        QFETCH(QString, search);
        QFETCH(QString, shown);
        // The lines differ in where the level stands. NE and NW have a name in brackets between
        // the time stamp and the level and still count, while P1 has the word ERROR inside its
        // message and must not.
        const QMap<QString, QString> lines{
            {"E1", "[2026-01-01 10:00:05] ERROR: spawn refused"},
            {"W1", "[2026-01-01 10:00:04] WARNING: Resolved nothing, using the cached target"},
            {"P1", "[2026-01-01 10:00:03] socat started, no ERROR: here"},
            {"NE", "[2026-01-01 10:00:02] [backup] ERROR: socat exited"},
            {"NW", "[2026-01-01 10:00:01] [backup] WARNING: slow"},
        };
        const QString text =
            QStringList{lines["E1"], lines["W1"], lines["P1"], lines["NE"], lines["NW"]}.join('\n');
        QStringList expected;
        // Skipping empty parts matters where nothing is expected: an empty string would otherwise
        // split into one empty key, expected would hold one empty line, and the check for the
        // placeholder below would not see it as empty.
        for (const QString& key : shown.split('\n', Qt::SkipEmptyParts)) {
            expected << lines[key];
        }
        QCOMPARE(LogFilter::apply(text, LogFilter::Level(level), search), expected.join('\n'));

        // The same through the page's controls, as the user types.
        ViewHarness harness;
        harness.select(AppSection::logs);
        BrevantApp::LogsPage* page = harness.view().logsPage();
        harness.models.showPreview(text);
        // Finds the entry by the level stored with it, so the test does not depend on the order of
        // the entries.
        page->levelFilter()->setCurrentIndex(page->levelFilter()->findData(level));
        page->searchField()->setFocus();
        QTest::keyClicks(page->searchField(), search);
        // When nothing matches, the page shows a text of its own instead of the filter's empty
        // result; it differs from the one for an empty log.
        QCOMPARE(page->logView()->toPlainText(),
                 expected.isEmpty() ? QStringLiteral("没有符合条件的日志") : expected.join('\n'));
        // Cleared, the whole preview is back.
        page->searchField()->clear();
        // The first entry has to be the one that lets every level through, or the whole text would
        // not come back.
        page->levelFilter()->setCurrentIndex(0);
        QCOMPARE(page->logView()->toPlainText(), text);
    }

    // ERROR lines in the fault red, WARNING lines in the orange, others in the text colour.
    void levelsAreColoured()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        BrevantApp::LogView* view = harness.view().logsPage()->logView();
        harness.models.showPreview(
            QStringLiteral("[2026-01-01 10:00:02] ERROR: a\n[2026-01-01 10:00:01] WARNING: "
                           "b\n[2026-01-01 10:00:00] c"));
        // Reads the colours from the block's layout, where a syntax highlighter puts them; they
        // are not part of the document's own formats. A block without such formats yields an
        // invalid QColor, which stands for the ordinary text colour.
        const auto colourOf = [&](int blockNumber) {
            const QTextBlock block = view->document()->findBlockByNumber(blockNumber);
            const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
            return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
        };
        QCOMPARE(colourOf(0), BrevantApp::ViewStyle::red());
        QCOMPARE(colourOf(1), BrevantApp::ViewStyle::orange());
        QCOMPARE(colourOf(2), QColor());
    }

    void theWrapSwitchWrapsLongLines()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        BrevantApp::LogsPage* page = harness.view().logsPage();
        // The 400 letters hold no space, so breaking between words is not enough: the view has to
        // break inside the run for the sideways scroll range to become zero.
        harness.models.showPreview(QStringLiteral("[2026-01-01 10:00:00] ERROR: ") +
                                   QString(400, QLatin1Char('x')));
        QVERIFY(!page->wrapSwitch()->isChecked());
        QTest::mouseClick(page->wrapSwitch(), Qt::LeftButton);
        QCOMPARE(page->logView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // The new layout may come after the click, so the row count is awaited before the scroll
        // bar is read.
        QTRY_VERIFY(page->logView()->document()->firstBlock().layout()->lineCount() > 1);
        QCOMPARE(page->logView()->horizontalScrollBar()->maximum(), 0);
    }

    // Without a file manager 打开目录 shows where the folder is, with a button that copies
    // the path; once a file manager takes it, the note goes.
    void openFolderFallsBackToThePath()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        BrevantApp::LogsPage* page = harness.view().logsPage();
        bool opens = false;
        QList<QUrl> asked;
        // Takes the place of the desktop's file manager, notes each folder it is asked for and
        // answers at once. opens is captured by reference, so setting it later changes the answer
        // to the next click.
        page->setFolderOpener([&](const QUrl& folder, std::function<void(bool)> answer) {
            asked << folder;
            answer(opens);
        });
        QWidget* fallback = harness.find<QWidget>(QStringLiteral("folderFallback"));
        // The note exists from the beginning and is merely hidden, so it can be looked up before
        // it is needed.
        QVERIFY(fallback && !fallback->isVisible());
        QTest::mouseClick(ViewHarness::button(page, QStringLiteral("打开目录")), Qt::LeftButton);
        QCOMPARE(asked, QList<QUrl>{harness.model().logsDirectoryURL()});
        QVERIFY(fallback->isVisible());
        const QString path = harness.model().logsDirectoryURL().toLocalFile();
        // The label may carry words in front of the path, so its end is compared, whereas the
        // copied text below must be the path alone.
        QVERIFY(harness.labelText(QStringLiteral("folderPath")).endsWith(path));
        QTest::mouseClick(ViewHarness::button(fallback, QStringLiteral("复制路径")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), path);

        // From here on the opener reports success, and the same button has to take the note away
        // again.
        opens = true;
        QTest::mouseClick(ViewHarness::button(page, QStringLiteral("打开目录")), Qt::LeftButton);
        QVERIFY(!fallback->isVisible());
    }

    void everyButtonIsThereInOrder()
    {
        ViewHarness harness;
        QStringList texts;
        // The page's own row; 复制路径 belongs to the note shown when no file manager opens
        // the folder.
        for (const QPushButton* candidate :
             harness.view().logsPage()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
            texts << candidate->text();
            QVERIFY(candidate->isEnabled());
            QVERIFY(!candidate->icon().isNull());
        }
        // findChildren() follows the parent's list of children and not the positions on screen.
        // The wrap switch does not appear, as it is no QPushButton.
        QCOMPARE(texts, QStringList({QStringLiteral("复制日志"), QStringLiteral("打开目录"),
                                     QStringLiteral("刷新日志"), QStringLiteral("清空日志")}));
    }
};

QUOREL_APP_TEST_MAIN(LogsPageTest)
#include "LogsPageTest.moc"
