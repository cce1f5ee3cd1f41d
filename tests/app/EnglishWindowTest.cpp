/*
 * Builds the real window, tray and dialogs through a ViewHarness, gathers their texts and fails
 * when one contains a Chinese character. textsBelow walks a widget tree, chineseIn keeps the
 * offending entries, and an empty result is the pass condition, so a failure message lists just
 * the texts to translate. initTestCase installs English before the first test, and cleanupTestCase
 * switches back to Chinese after the last. The window tests also save pictures, while the
 * notification test works on plain strings without a widget.
 */
#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Texts/ErrorExplanations.h"
#include "BrevantApp/Texts/InterfaceLanguage.h"
#include "BrevantApp/Texts/NotificationTexts.h"
#include "BrevantApp/Texts/StatusTexts.h"
#include "BrevantApp/Views/LineLimitedLabel.h"
#include "BrevantApp/Views/LogsPage.h"
#include "BrevantApp/Views/MenuBarView.h"
#include "BrevantApp/Views/SettingsForm.h"
#include "BrevantApp/Views/SettingsPage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>

using BrevantApp::AppSection;
using BrevantApp::InterfaceLanguage;
using BrevantAppTest::ViewHarness;
using BrevantCore::ServiceStatus;

// QFETCH and addColumn carry values through QVariant, which needs these types known to the
// meta-type system.
Q_DECLARE_METATYPE(ServiceStatus)
Q_DECLARE_METATYPE(AppSection)

namespace {

// Han ideographs, CJK punctuation ("、", "。") and the full-width forms ("：", "（").
bool isChinese(QChar c)
{
    const char16_t u = c.unicode();
    // For example, "中" (U+4E2D) falls in the second range and "：" (U+FF1A) in the third.
    // Typographic signs that English texts use too, such as "…" (U+2026) or curly quotes, lie
    // below U+3000 and pass.
    return (u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

bool hasChinese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), isChinese);
}

// Every text a user can see or hear below root, each with where it was found: what the
// widgets show, their tool tips, what screen readers announce, the entries of lists and
// combo boxes. Hidden widgets count too: they show as soon as the state calls for them.
QStringList textsBelow(QWidget* root)
{
    QStringList found;
    // Empty texts are dropped. All three parts go into one arg() call, which substitutes in a
    // single pass, so a "%1" inside a widget's text stays as it is.
    const auto add = [&found](const QObject* owner, const char* what, const QString& text) {
        if (!text.isEmpty()) {
            found << QStringLiteral("%1 %2: %3").arg(owner->objectName(), QLatin1String(what), text);
        }
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren returns descendants only, so the root's own tool tip and accessible texts would
    // be missed without this.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        add(widget, "tool tip", widget->toolTip());
        add(widget, "accessible name", widget->accessibleName());
        add(widget, "accessible description", widget->accessibleDescription());
        // The first matching cast decides which shown text is read. Widgets of another kind still
        // had their tool tip and accessible texts read above, and are asked for their announced
        // texts below.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            add(widget, "label", label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            add(widget, "button", button->text());
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            add(widget, "placeholder", field->placeholderText());
        } else if (auto* limited = qobject_cast<BrevantApp::LineLimitedLabel*>(widget)) {
            add(widget, "text", limited->text());
            add(widget, "title", limited->accessibleTitle());
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            add(widget, "text", plain->toPlainText());
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i) {
                // The language picker names each language in itself.
                if (box->itemData(i).toString() != InterfaceLanguage::chinese) {
                    // Items are compared by their data and not by their text, so the one entry
                    // left out is the picker's item for Chinese; the other entries of the same box
                    // are still checked.
                    add(widget, "entry", box->itemText(i));
                }
            }
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget);
                   view && view->model() && !qobject_cast<QComboBox*>(view->parentWidget()->parentWidget())) {
            // A combo box's popup list is itself a descendant widget, and the grandparent check
            // above keeps it out. Without that check the picker's Chinese entry, skipped in the
            // combo box branch, would come back as a row here.
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QModelIndex index = view->model()->index(row, 0);
                for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)}) {
                    add(widget, "row", index.data(role).toString());
                }
            }
        }
        // The accessible interface can report more than the properties read above: Qt falls back
        // to a button's text for its name, for instance, and a widget class may supply its own.
        // The query gives null for a widget without an interface.
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget)) {
            for (auto kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
                add(widget, "announced", accessible->text(kind));
            }
        }
    }
    return found;
}

QStringList chineseIn(const QStringList& texts)
{
    QStringList chinese;
    for (const QString& text : texts) {
        if (hasChinese(text)) {
            chinese << text;
        }
    }
    return chinese;
}

QString screenshotFolder()
{
    // absoluteFilePath keeps the "..", which cleanPath removes at the end: a test binary in
    // build/tests yields build/screenshots. mkpath also succeeds when the folder is already there.
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

void save(const QPixmap& picture, const QString& name)
{
    const QString file = screenshotFolder() + QStringLiteral("/en-") + name + QStringLiteral(".png");
    // QVERIFY2 returns from this helper alone. The calling test is marked as failed but runs on,
    // so its text checks still take place.
    QVERIFY2(picture.save(file), qPrintable(file));
}

} // namespace

// The window, the tray, the dialogs and the notifications with the English translation
// installed, as on a desktop in any language but Chinese: no Chinese text is left anywhere a
// user can see or hear it. Each page is also rendered, at the default and the minimum sizes,
// into build/screenshots/en-*.png for looking at.
class EnglishWindowTest : public QObject {
    Q_OBJECT

private slots:
    // When this check fails, QtTest runs none of the test functions, so no page is judged in the
    // wrong language.
    void initTestCase() { QVERIFY(InterfaceLanguage::install(QStringLiteral("en"))); }
    void cleanupTestCase() { InterfaceLanguage::install(InterfaceLanguage::chinese); }

    void everyPageIsEnglish_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<QSize>("size");
        const std::pair<ServiceStatus, const char*> statuses[] = {{ServiceStatus::stopped, "stopped"},
                                                                  {ServiceStatus::running, "running"},
                                                                  {ServiceStatus::failed, "failed"}};
        const std::pair<AppSection, const char*> sections[] = {
            {AppSection::status, "status"}, {AppSection::settings, "settings"}, {AppSection::logs, "logs"}};
        const std::pair<QSize, const char*> sizes[] = {
            {QSize(1100, 760), ""}, {QSize(980, 680), "-minimum"}, {QSize(800, 500), "-small"}};
        // Three sizes, three statuses and three sections give 27 rows. The tag doubles as the
        // picture's file name, so it has to stay unique: the status page while running at 980 by
        // 680 becomes "status-running-minimum", and at the default size just "status-running".
        for (const auto& [size, sizeName] : sizes) {
            for (const auto& [status, statusName] : statuses) {
                for (const auto& [section, sectionName] : sections) {
                    QTest::addRow("%s-%s%s", sectionName, statusName, sizeName) << status << section << size;
                }
            }
        }
    }
    void everyPageIsEnglish()
    {
        QFETCH(ServiceStatus, status);
        QFETCH(AppSection, section);
        QFETCH(QSize, size);
        ViewHarness harness;
        harness.view().resize(size);
        harness.bringInto(status);
        harness.select(section);
        // Lets the event loop run so that pending layout and paint work is done before the page is
        // grabbed.
        QTest::qWait(50);
        // Saved before the texts are checked, so a page that fails still leaves its picture
        // behind.
        save(harness.view().grab(), QString::fromLatin1(QTest::currentDataTag()));
        const QStringList chinese = chineseIn(textsBelow(&harness.view()));
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    }

    void theTrayMenuAndToolTipAreEnglish_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::newRow("stopped") << ServiceStatus::stopped;
        QTest::newRow("running") << ServiceStatus::running;
        QTest::newRow("failed") << ServiceStatus::failed;
    }
    void theTrayMenuAndToolTipAreEnglish()
    {
        QFETCH(ServiceStatus, status);
        ViewHarness harness;
        harness.bringInto(status);
        // The harness is brought into the status first, so the tray is built on a model already in
        // that state. The two callbacks do nothing, as no action is triggered here.
        BrevantApp::MenuBarView tray(
            harness.model(), [] {}, [] {});
        QStringList texts{tray.trayIcon().toolTip()};
        // A QAction without a tool tip of its own returns one derived from its text, so a text
        // left in Chinese can be listed twice.
        for (QAction* action : tray.menu().actions()) {
            texts << action->text() << action->toolTip();
        }
        const QStringList chinese = chineseIn(texts);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
        // An empty tool tip contains no Chinese and would pass the check above; the required
        // prefix rules that out.
        QVERIFY2(tray.trayIcon().toolTip().startsWith(QStringLiteral("Quorel: ")),
                 qPrintable(tray.trayIcon().toolTip()));
        // The menu is never popped up, so it has to be given its size by hand before the grab.
        tray.menu().adjustSize();
        save(tray.menu().grab(), QStringLiteral("tray-menu-") + QString::fromLatin1(QTest::currentDataTag()));
        // A tray icon's tool tip is no widget that could be grabbed, so a label with the same text
        // stands in for it.
        QLabel tip(tray.trayIcon().toolTip());
        tip.adjustSize();
        save(tip.grab(), QStringLiteral("tray-tooltip-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // The language setting in English, with its note on when it takes effect.
    void theSettingsFormOffersTheLanguages()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        BrevantApp::SettingsForm* form = harness.view().settingsPage()->form();
        // The scan for Chinese accepts any Latin text, so the exact English words are compared
        // here. Entry 0 has to remain the choice that follows the desktop.
        QCOMPARE(form->languageBox()->itemText(0), QStringLiteral("Follow the desktop"));
        QCOMPARE(form->languageBox()->accessibleName(), QStringLiteral("Language"));
        QCOMPARE(harness.find("languageNote")->text(), QStringLiteral("Takes effect when Quorel restarts"));
        save(form->grab(), QStringLiteral("settings-form"));
    }

    void theClearLogDialogIsEnglish()
    {
        ViewHarness harness;
        harness.select(AppSection::logs);
        // The click has to return while the dialog is still open, because the lookup follows
        // directly. A dialog run in a nested event loop would hold the test here.
        ViewHarness::button(harness.view().logsPage(), QStringLiteral("Clear Log"))->click();
        auto* box = harness.view().logsPage()->findChild<QMessageBox*>("clearLogsConfirmation");
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // The default button is the one Enter presses, so confirming by reflex must not clear the
        // log.
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
        QStringList texts = textsBelow(box);
        // The window title is not among the texts textsBelow reads, so it is added by hand, along
        // with the message box's own two texts.
        texts << box->windowTitle() << box->text() << box->informativeText();
        const QStringList chinese = chineseIn(texts);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
        save(box->grab(), QStringLiteral("clear-log-dialog"));
        box->reject();
    }

    // Every kind of notification, with every explained cause.
    void notificationsAndErrorExplanationsAreEnglish()
    {
        using BrevantApp::NotificationTexts;
        // Fills the fields the texts draw on. The error strings are plain ASCII, so any Chinese
        // found below comes from the app's wording and not from the input. currentTarget must be
        // set, as it is dereferenced below.
        BrevantCore::ServiceSnapshot snapshot;
        snapshot.status = ServiceStatus::failed;
        snapshot.currentTarget = BrevantCore::TargetEndpoint("10.0.0.5", 3260);
        snapshot.lastError = "missingLocation";
        snapshot.lookupFallback = BrevantCore::TargetLookupFallback{"missingLocation", std::nullopt};
        snapshot.flappingTargets = {BrevantCore::TargetEndpoint("10.0.0.5", 3260),
                                    BrevantCore::TargetEndpoint("10.0.0.6", 3260)};
        const auto now = std::chrono::system_clock::now();
        QList<BrevantApp::DesktopNotification> told{
            NotificationTexts::forwardingRestored(snapshot),
            NotificationTexts::targetChanged(*snapshot.currentTarget,
                                             BrevantCore::TargetEndpoint("nas", 3261)),
            NotificationTexts::targetFlapping(snapshot),
            NotificationTexts::discoveryUnavailable(snapshot, now),
            NotificationTexts::targetUnreachable(snapshot),
            NotificationTexts::targetReachableAgain(snapshot)};
        // Walks the enum by number, which relies on consecutive values from 0 with
        // configNotWritable as the last. A kind added behind it is reached only once this bound is
        // moved.
        for (int kind = 0; kind <= int(BrevantCore::ServiceErrorKind::configNotWritable); ++kind) {
            snapshot.lastErrorKind = BrevantCore::ServiceErrorKind(kind);
            told << NotificationTexts::forwardingFailed(snapshot);
        }
        // Covers a failure without a kind, for which there is no explanation to look up.
        snapshot.lastErrorKind.reset();
        told << NotificationTexts::forwardingFailed(snapshot);
        QStringList texts;
        for (const auto& notification : told) {
            texts << notification.summary << notification.body;
        }
        texts << BrevantApp::StatusTexts::trayToolTip(ServiceStatus::failed, snapshot)
              << BrevantApp::StatusTexts::fallbackText(snapshot, now);
        const QStringList chinese = chineseIn(texts);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    }
};

QUOREL_APP_TEST_MAIN(EnglishWindowTest)
#include "EnglishWindowTest.moc"
