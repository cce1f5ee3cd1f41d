/*
 * Checks what Qt's accessibility interfaces report for the window's widgets: names, roles, values
 * and reading order. Each test builds its own harness, brings it into the state it needs and then
 * compares, so no state passes from one test to the next. Value labels are found by their title
 * and turned into an accessible interface, which is the side a screen reader sees. One test is
 * driven by a table of service statuses; the others run once.
 */
#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Views/IntegerField.h"
#include "BrevantApp/Views/LineLimitedLabel.h"
#include "BrevantApp/Views/LogsPage.h"
#include "BrevantApp/Views/PageHeader.h"
#include "BrevantApp/Views/SettingsForm.h"
#include "BrevantApp/Views/SettingsPage.h"
#include "BrevantApp/Views/StatusPage.h"
#include "BrevantApp/Views/ToggleSwitch.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using BrevantApp::AppSection;
using BrevantApp::LineLimitedLabel;
using BrevantAppTest::ViewHarness;
using BrevantCore::ServiceStatus;

// Makes the enum a meta-type, the form in which addColumn and QFETCH carry it from the table to
// the test.
Q_DECLARE_METATYPE(ServiceStatus)

namespace {

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The accessible value widget whose name starts with this title.
const LineLimitedLabel* valueTitled(ViewHarness& harness, const QString& title, QWidget* under)
{
    // Searches all descendants of the given widget, not just direct children. The first match
    // wins, and null means that no label has the title.
    for (const LineLimitedLabel* label : under->findChildren<LineLimitedLabel*>()) {
        if (label->accessibleTitle() == title) {
            return label;
        }
    }
    Q_UNUSED(harness);
    return nullptr;
}

} // namespace

// What a screen reader is given: every value named and readable, the page header read
// first, the section list named, the settings feedback with its error. The same is
// checked through AT-SPI in tests/a11y.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this table with the test of the same name by the _data suffix and runs that
    // test once per row.
    void everyValueHasANameAndText_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::newRow("stopped") << ServiceStatus::stopped;
        QTest::newRow("running") << ServiceStatus::running;
        QTest::newRow("failed") << ServiceStatus::failed;
    }
    void everyValueHasANameAndText()
    {
        QFETCH(ServiceStatus, status);
        ViewHarness harness;
        harness.bringInto(status);
        const QList<LineLimitedLabel*> values = harness.view().findChildren<LineLimitedLabel*>();
        // At least 12 labels must exist; without this check an empty list would let the loop below
        // pass without testing anything.
        QVERIFY(values.size() >= 4 + 4 + 3 + 1);
        for (const LineLimitedLabel* value : values) {
            // The accessibility query takes a non-const object, hence the cast.
            QAccessibleInterface* node = accessible(const_cast<LineLimitedLabel*>(value));
            QVERIFY(node);
            const QString title = value->accessibleTitle();
            QVERIFY2(!title.isEmpty(), qPrintable(value->text()));
            QCOMPARE(node->role(), QAccessible::StaticText);
            // An empty value leaves the title alone, without the full-width colon that otherwise
            // joins the two.
            QCOMPARE(node->text(QAccessible::Name),
                     value->text().isEmpty() ? title : title + QStringLiteral("：") + value->text());
            QCOMPARE(node->text(QAccessible::Value), value->text());
            // The same text has to come back through the text interface too, in addition to name
            // and value.
            QAccessibleTextInterface* text = node->textInterface();
            QVERIFY(text);
            QCOMPARE(text->text(0, text->characterCount()), value->text());
        }
        // A few by name, as a screen reader user hears them.
        QWidget* statusPage = harness.view().statusPage();
        QCOMPARE(accessible(const_cast<LineLimitedLabel*>(valueTitled(harness, "本地监听", statusPage)))
                     ->text(QAccessible::Name),
                 QStringLiteral("本地监听：127.0.0.1:18082"));
        QVERIFY(valueTitled(harness, "当前目标", statusPage));
        QVERIFY(valueTitled(harness, "动态地址接口", statusPage));
        QVERIFY(valueTitled(harness, "进程 PID", harness.view().settingsPage()));
    }

    void theValidationErrorIsNamedAsAnError()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        BrevantApp::SettingsPage* page = harness.view().settingsPage();
        // Looked up before saving, because the title changes to the error one and a search for
        // this title would then find nothing. The pointer stays in use for the checks afterwards.
        const LineLimitedLabel* feedback = valueTitled(harness, "设置反馈", page);
        QVERIFY(feedback);
        QLineEdit* port = page->form()->listenPortField();
        port->setFocus();
        // Selects the old port so that typing replaces it. The field then holds 80, which is below
        // the lowest accepted port, 1024.
        port->selectAll();
        QTest::keyClicks(port, QStringLiteral("80"));
        ViewHarness::button(page, QStringLiteral("保存设置"))->click();
        // Lets the models come to rest before the feedback is read.
        harness.models.settle();
        QCOMPARE(feedback->accessibleTitle(), QStringLiteral("错误"));
        QCOMPARE(accessible(const_cast<LineLimitedLabel*>(feedback))->text(QAccessible::Name),
                 QStringLiteral("错误：本地监听端口无效，请输入 1024 到 65535 之间的数字。"));
    }

    void theHeaderIsReadFirst()
    {
        ViewHarness harness;
        for (QWidget* page : std::initializer_list<QWidget*>{
                 harness.view().statusPage(), harness.view().settingsPage(), harness.view().logsPage()}) {
            // Down the first children (a scroll area, its viewport...) to the header.
            QAccessibleInterface* node = accessible(page);
            QVERIFY(node->childCount() > 1);
            // Follows first children only, and stops at the header, at a missing child or at a
            // node without children. The check after the loop tells these endings apart, so a
            // header that is not first on its path fails.
            while (node && !qobject_cast<BrevantApp::PageHeader*>(node->object()) && node->childCount() > 0) {
                node = node->child(0);
            }
            // Names the page in the failure message, since one loop covers three pages.
            QVERIFY2(node && qobject_cast<BrevantApp::PageHeader*>(node->object()),
                     qPrintable(page->objectName()));
        }
    }

    void controlsAndTheListAreNamed()
    {
        ViewHarness harness;
        QCOMPARE(accessible(harness.view().sectionList())->text(QAccessible::Name), QStringLiteral("导航"));
        BrevantApp::SettingsForm* form = harness.view().settingsPage()->form();
        const std::pair<QWidget*, const char*> fields[] = {{form->listenHostField(), "本地监听地址"},
                                                           {form->listenPortField(), "本地监听端口"},
                                                           {form->discoveryURLField(), "动态地址接口"},
                                                           {form->checkIntervalField(), "检查间隔（秒）"},
                                                           {form->failureThresholdField(), "失败阈值（次）"},
                                                           {form->logRetentionField(), "日志保留天数（天）"},
                                                           {form->autoStartSwitch(), "开机启动"}};
        for (const auto& [field, name] : fields) {
            // The expected names are plain char strings in UTF-8, so they are converted before
            // comparing.
            QCOMPARE(accessible(field)->text(QAccessible::Name), QString::fromUtf8(name));
        }
    }
};

QUOREL_APP_TEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
