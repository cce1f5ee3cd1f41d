/*
 * Drives the settings page through real key presses and mouse clicks, then compares what the
 * widgets show with the model's draft, the saved configuration and the files on disk. Each test
 * builds its own ViewHarness, so no edit carries over to the next. Typing changes the draft, while
 * the configuration file changes after a save, which Return in the discovery field or the save
 * button starts. Work that a save or a health check leaves pending is finished by settle(), so
 * results on disk are read after that call. The start-at-login switch is the exception and acts on
 * its own file without a save.
 */
#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Views/FeedbackLabel.h"
#include "BrevantApp/Views/IntegerField.h"
#include "BrevantApp/Views/SettingsForm.h"
#include "BrevantApp/Views/SettingsPage.h"
#include "BrevantApp/Views/ToggleSwitch.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>

using BrevantApp::AppSection;
using BrevantAppTest::ViewHarness;

namespace {

// The feedback line before any save or reset; still finding it after Return proves that no save
// ran.
const QString initialFeedback = QStringLiteral("修改配置后请点击保存设置。");
const QString savedFeedback = QStringLiteral("设置已保存。启动状态变更请使用上方启动/停止按钮。");

// Replaces the field's text the way a user does: select all, then type.
void retype(QLineEdit* field, const QString& text)
{
    // Moving the focus here also takes it from the field edited before, which commits a number
    // field that was waiting for focus loss.
    field->setFocus();
    field->selectAll();
    // Keys arrive one at a time, so the field's input rules judge each character as they do for a
    // user. An empty text sends no key at all and leaves the old text selected, not deleted.
    QTest::keyClicks(field, text);
}

} // namespace

// The settings form's bindings to the model: what each field edits, when it commits, what
// Return does, the start-at-login switch, and the feedback line.
class SettingsPageTest : public QObject {
    Q_OBJECT

private:
    // Goes through the harness on each call, so tests hold the returned form only while their
    // harness is alive.
    static BrevantApp::SettingsForm* form(ViewHarness& harness)
    {
        return harness.view().settingsPage()->form();
    }

private slots:
    void typingTheListenAddressShowsAtOnce()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        // No Return and no focus change follows, so the checks below prove that the address
        // reaches the draft with the keystrokes themselves.
        retype(form(harness)->listenHostField(), QStringLiteral("127.0.0.9"));
        QCOMPARE(harness.model().draft().listenHost(), QStringLiteral("127.0.0.9"));
        QCOMPARE(harness.labelText("summaryListenAddress"), QStringLiteral("127.0.0.9:18082"));
        QCOMPARE(harness.labelText("settingsListenAddress"), QStringLiteral("127.0.0.9:18082"));
        // Shown at once, it is still an unsaved edit that snapshots must keep.
        QVERIFY(harness.model().draft().hasUnsavedChanges());
    }

    void aHealthCheckKeepsTypedButUnsavedEdits()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        retype(form(harness)->listenHostField(), QStringLiteral("127.0.0.9"));
        // Unlike the address, the number is committed by Return, so both kinds of edit are in the
        // draft before the health check runs.
        auto* interval = harness.find<QLineEdit>("checkIntervalField");
        retype(interval, QStringLiteral("90"));
        QTest::keyClick(interval, Qt::Key_Return);

        // fire() must report true, or the checks below would pass merely because nothing had run.
        QVERIFY(harness.models.scheduler->fire());
        harness.models.settle();

        QCOMPARE(form(harness)->listenHostField()->text(), QStringLiteral("127.0.0.9"));
        QCOMPARE(harness.model().draft().listenHost(), QStringLiteral("127.0.0.9"));
        QCOMPARE(harness.model().draft().checkIntervalSeconds(), 90);
        // The saved configuration still holds the old address, which shows that the edits survived
        // as a draft and were not written by the check.
        QCOMPARE(harness.model().state().savedConfig().listenHost, std::string("127.0.0.1"));
    }

    void typingThePortEditsOnlyTheDraft()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        // The port is held as text until a save judges it. A half-typed number such as 1 or 19
        // therefore never shows up in the summary, which keeps 18082, as does the working
        // configuration.
        retype(form(harness)->listenPortField(), QStringLiteral("19000"));
        QCOMPARE(harness.model().draft().listenPortText(), QStringLiteral("19000"));
        QCOMPARE(harness.labelText("summaryListenAddress"), QStringLiteral("127.0.0.1:18082"));
        QCOMPARE(harness.model().draft().workingConfig().listenPort, 18082);
        QVERIFY(harness.model().draft().hasUnsavedChanges());
    }

    void typingTheDiscoveryURLMarksEditing()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        retype(form(harness)->discoveryURLField(), QStringLiteral("http://other.example.com/x"));
        QCOMPARE(harness.model().draft().discoveryURLText(), QStringLiteral("http://other.example.com/x"));
        QVERIFY(harness.model().draft().hasUnsavedChanges());
    }

    void aDraftCountsAsUnsavedOnlyWhileItDiffersFromTheSavedValue()
    {
        ViewHarness harness;
        harness.select(AppSection::status);
        // Sets the draft directly, with another section selected, to cover the way from model to
        // field; the form must follow even when the user is not looking at it.
        harness.model().draft().setListenPortText(QStringLiteral("19001"));
        QCOMPARE(form(harness)->listenPortField()->text(), QStringLiteral("19001"));
        QVERIFY(harness.model().draft().hasUnsavedChanges());

        // Typed back to what is saved, there is nothing left to save.
        harness.select(AppSection::settings);
        // The flag comes from comparing values, not from remembering that a key was pressed, so
        // 19001 typed back to 18082 clears it.
        retype(form(harness)->listenPortField(), QStringLiteral("18082"));
        QVERIFY(!harness.model().draft().hasUnsavedChanges());
    }

    void echoedTextKeepsTheCursor()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        QLineEdit* host = form(harness)->listenHostField();
        host->setFocus();
        // Types in the middle on purpose. The model echoes each edit back to the field, and a
        // plain setText() would move the cursor to the end: after x it must be at 4, not at 10,
        // the length of 127x.0.0.1.
        host->setCursorPosition(3);
        QTest::keyClick(host, Qt::Key_X);
        QCOMPARE(host->text(), QStringLiteral("127x.0.0.1"));
        QCOMPARE(host->cursorPosition(), 4);
        QLineEdit* port = form(harness)->listenPortField();
        port->setFocus();
        // The same for the port: 9 typed after the first digit of 18082 gives 198082 with the
        // cursor at 2, where a careless echo would leave it at 6.
        port->setCursorPosition(1);
        QTest::keyClick(port, Qt::Key_9);
        QCOMPARE(port->text(), QStringLiteral("198082"));
        QCOMPARE(port->cursorPosition(), 2);
    }

    void returnSavesOnlyInTheDiscoveryField_data()
    {
        // Holds the object name by which the harness looks the field up; the row names are for
        // reading only.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("saves");
        QTest::newRow("本地监听地址") << "listenHostField" << false;
        QTest::newRow("本地监听端口") << "listenPortField" << false;
        QTest::newRow("动态地址接口") << "discoveryURLField" << true;
        QTest::newRow("检查间隔") << "checkIntervalField" << false;
        QTest::newRow("失败阈值") << "failureThresholdField" << false;
        QTest::newRow("日志保留天数") << "logRetentionField" << false;
    }

    void returnSavesOnlyInTheDiscoveryField()
    {
        QFETCH(QString, field);
        QFETCH(bool, saves);
        ViewHarness harness;
        harness.select(AppSection::settings);
        auto* edit = harness.find<QLineEdit>(field);
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        harness.models.settle();
        // The feedback text is the witness: a save with the untouched, valid defaults ends in the
        // saved message, and without a save the initial one is still there.
        QCOMPARE(harness.model().settings().feedbackText(), saves ? savedFeedback : initialFeedback);
    }

    void integerFieldsCommitWholeNumbersOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("onReturn");
        // Each row states all three numbers, not just the edited one, so a field bound to the
        // wrong setting fails too. Untouched they are 60, 3 and 1.
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<qint64>("retention");
        QTest::newRow("interval on Return") << "checkIntervalField"
                                            << "90" << true << qint64(90) << qint64(3) << qint64(1);
        QTest::newRow("interval on focus loss") << "checkIntervalField"
                                                << "120" << false << qint64(120) << qint64(3) << qint64(1);
        // Digits only: letters never land in the field, whatever is around them.
        QTest::newRow("interval, letters") << "checkIntervalField"
                                           << "abc" << true << qint64(60) << qint64(3) << qint64(1);
        // The letter is dropped on its way in, so 12a leaves 12, and leaving the field commits
        // that.
        QTest::newRow("interval, number and letters")
            << "checkIntervalField"
            << "12a" << false << qint64(12) << qint64(3) << qint64(1);
        QTest::newRow("threshold") << "failureThresholdField"
                                   << "5" << true << qint64(60) << qint64(5) << qint64(1);
        // The field accepts 0 and the draft holds it; range is not the field's concern.
        QTest::newRow("threshold, out of range is kept for the save to judge")
            << "failureThresholdField"
            << "0" << true << qint64(60) << qint64(0) << qint64(1);
        QTest::newRow("retention") << "logRetentionField"
                                   << "7" << false << qint64(60) << qint64(3) << qint64(7);
        // An emptied field has no number to commit, so the draft keeps 1.
        QTest::newRow("retention, empty") << "logRetentionField"
                                          << "" << true << qint64(60) << qint64(3) << qint64(1);
    }

    void integerFieldsCommitWholeNumbersOnly()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, onReturn);
        ViewHarness harness;
        harness.select(AppSection::settings);
        auto* edit = harness.find<QLineEdit>(field);
        retype(edit, typed);
        QString digits = typed;
        // Works out what should have landed in the field: 12a becomes 12, and abc becomes empty,
        // which means that the old number is still there.
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        if (!typed.isEmpty()) {
            // A text of letters alone leaves the selected number in place.
            QCOMPARE(edit->text(), digits.isEmpty() ? QStringLiteral("60") : digits);
        } else {
            // Retyping an empty text only selected the old number; Backspace deletes that
            // selection and makes the field really empty.
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        if (onReturn) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            // Any other field that takes the focus would do; what counts is that the edited one
            // loses it, the second way to commit.
            form(harness)->listenHostField()->setFocus();
            // Lets events queued by the focus change run before the draft is read.
            QCoreApplication::processEvents();
        }
        const auto config = harness.model().draft().workingConfig();
        // QTEST compares with the named column and needs the same type on both sides, hence the
        // cast to qint64.
        QTEST(qint64(config.checkIntervalSeconds), "interval");
        QTEST(qint64(config.failureThreshold), "threshold");
        QTEST(qint64(config.logRetentionDays), "retention");
        // The field shows the held number again, whatever was typed.
        auto* integerField = qobject_cast<BrevantApp::IntegerField*>(edit);
        // Expects the number in the locale's notation, taken from the draft and not from the typed
        // text. In the empty retention row the field must show 1 again.
        QCOMPARE(edit->text(),
                 QLocale().toString(qlonglong(field == "checkIntervalField"      ? config.checkIntervalSeconds
                                              : field == "failureThresholdField" ? config.failureThreshold
                                                                                 : config.logRetentionDays)));
        QVERIFY(integerField);
        // Only a committed change of the number is an unsaved edit.
        const bool changed =
            config.checkIntervalSeconds != 60 || config.failureThreshold != 3 || config.logRetentionDays != 1;
        // In the abc row and the empty row the three numbers are still 60, 3 and 1, so pressing
        // Return alone must not mark the draft as edited.
        QCOMPARE(harness.model().draft().hasUnsavedChanges(), changed);
    }

    // Each number field shows its unit; an interval below the health monitor's minimum
    // says that the service checks at the minimum instead.
    void numberFieldsShowTheirUnitAndTheIntervalItsMinimum_data()
    {
        // Text, not a number, because it is typed into the field key by key.
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("note");
        QTest::newRow("the default") << "60"
                                     << "";
        // The limit is inclusive: 5 shows no note and 4 does.
        QTest::newRow("at the minimum") << "5"
                                        << "";
        QTest::newRow("below the minimum") << "4"
                                           << "最短 5 秒";
        QTest::newRow("zero") << "0"
                              << "最短 5 秒";
        // Holds whether or not the minus sign lands in the field, as both -3 and 3 are below 5.
        QTest::newRow("negative") << "-3"
                                  << "最短 5 秒";
    }
    void numberFieldsShowTheirUnitAndTheIntervalItsMinimum()
    {
        QFETCH(QString, interval);
        QFETCH(QString, note);
        ViewHarness harness;
        harness.select(AppSection::settings);
        QCOMPARE(harness.labelText("checkIntervalFieldUnit"), QStringLiteral("秒"));
        QCOMPARE(harness.labelText("failureThresholdFieldUnit"), QStringLiteral("次"));
        QCOMPARE(harness.labelText("logRetentionFieldUnit"), QStringLiteral("天"));
        auto* field = harness.find<QLineEdit>("checkIntervalField");
        retype(field, interval);
        // Commits the number first, since the note is judged by the committed interval.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(harness.labelText("checkIntervalNote"), note);
    }

    void autoStartSwitchOnAndOff()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        BrevantApp::ToggleSwitch* toggle = form(harness)->autoStartSwitch();
        QVERIFY(!toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(harness.model().draft().autoStart());
        QVERIFY(toggle->isChecked());
        // Looks at the disk with no save in between: the click alone must have created the entry,
        // and the second click below must remove it.
        QVERIFY(std::filesystem::exists(harness.models.autostartDirectory() / "com.norvane.brevant.desktop"));
        QCOMPARE(harness.labelText("autoStartStatus"),
                 QStringLiteral("已开启，登录 Linux 后会自动启动 App。"));

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!harness.model().draft().autoStart());
        QVERIFY(!toggle->isChecked());
        QVERIFY(
            !std::filesystem::exists(harness.models.autostartDirectory() / "com.norvane.brevant.desktop"));
    }

    void autoStartSwitchFlipsBackWhenTheEntryCannotBeWritten()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        // A regular file where the autostart folder belongs: no entry can go in, even as root.
        const auto folder = harness.models.autostartDirectory();
        std::filesystem::create_directories(folder.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the switch is clicked.
        std::ofstream(folder) << "in the way\n";

        BrevantApp::ToggleSwitch* toggle = form(harness)->autoStartSwitch();
        QTest::mouseClick(toggle, Qt::LeftButton);
        // Three places have to agree after the failure: the start-at-login state, the draft and
        // the switch. If the switch stayed on, it would promise a start that will not happen.
        QVERIFY(!harness.model().autoStart().isEnabled());
        QVERIFY(!harness.model().draft().autoStart());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(harness.labelText("autoStartStatus"), QStringLiteral("开机启动状态变更失败。"));

        BrevantApp::FeedbackLabel* feedback = harness.view().settingsPage()->feedback();
        // Only the beginning is compared, because the cause that follows the colon is not fixed
        // here.
        QVERIFY2(feedback->text().startsWith(QStringLiteral("开机启动设置失败：")),
                 qPrintable(feedback->text()));
        QCOMPARE(feedback->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
        QCOMPARE(feedback->color(), BrevantApp::ViewStyle::red());
    }

    // 界面语言 is saved with the other settings; languages are named in themselves, and
    // 跟随系统 leaves the key out of the file again.
    void languageIsSavedWithTheSettings()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        QComboBox* box = form(harness)->languageBox();
        QCOMPARE(box->accessibleName(), QStringLiteral("界面语言"));
        QStringList items;
        for (int i = 0; i < box->count(); ++i) {
            items << box->itemText(i);
        }
        // The order matters below: the arrow keys move by position, from index 0 for the system's
        // language to 2 for English.
        QCOMPARE(items, (QStringList{QStringLiteral("跟随系统"), QStringLiteral("简体中文"),
                                     QStringLiteral("English")}));
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(harness.find("languageNote")->text().contains(QStringLiteral("重新启动")));

        box->setFocus();
        // Two steps down pass over Chinese and end on English; the draft has to hold the code en,
        // not the name shown in the list.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(harness.model().draft().language(), QStringLiteral("en"));
        QVERIFY(harness.model().draft().hasUnsavedChanges());
        // The file still has no language, as choosing one is just an edit until the save button is
        // clicked.
        QCOMPARE(harness.models.readConfig().language, "");
        ViewHarness::button(harness.view().settingsPage(), QStringLiteral("保存设置"))->click();
        harness.models.settle();
        QCOMPARE(harness.models.readConfig().language, "en");
        QCOMPARE(box->currentText(), QStringLiteral("English"));

        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(harness.model().draft().language(), QStringLiteral("zh_CN"));
        // Resetting from an unsaved zh_CN returns the list to its first entry; the file still says
        // en until the save that follows.
        ViewHarness::button(harness.view().settingsPage(), QStringLiteral("恢复默认"))->click();
        QCOMPARE(box->currentIndex(), 0);
        ViewHarness::button(harness.view().settingsPage(), QStringLiteral("保存设置"))->click();
        harness.models.settle();
        QCOMPARE(harness.models.readConfig().language, "");
        std::ifstream file(harness.models.configFile());
        // The extra parentheses around the first iterator are needed: without them C++ would read
        // the line as a function declaration. The raw text is searched because an empty language
        // from readConfig() does not show that the key itself is gone.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        QVERIFY(text.find("language") == std::string::npos);
    }

    // 桌面通知 is a setting like the others: an edit until saved, then in the config file,
    // where the notifier reads it from the next snapshot on.
    void desktopNotificationsSwitchIsSavedWithTheSettings()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        BrevantApp::ToggleSwitch* toggle = form(harness)->desktopNotificationsSwitch();
        // Notifications are on by default, so the first click turns them off.
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggle->accessibleName(), QStringLiteral("桌面通知"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QVERIFY(harness.model().draft().hasUnsavedChanges());
        // The file still has them on, which tells the edit apart from the save.
        QVERIFY(harness.models.readConfig().desktopNotifications);

        ViewHarness::button(harness.view().settingsPage(), QStringLiteral("保存设置"))->click();
        harness.models.settle();
        // Checked in the file and in the model's saved configuration, since later snapshots are
        // compared with the latter.
        QVERIFY(!harness.models.readConfig().desktopNotifications);
        QVERIFY(!harness.model().state().savedConfig().desktopNotifications);
        // A health check does not flip it back.
        harness.models.scheduler->fire();
        harness.models.settle();
        QVERIFY(!toggle->isChecked());

        ViewHarness::button(harness.view().settingsPage(), QStringLiteral("恢复默认"))->click();
        // The reset turns the switch on again as an edit, and no save follows here.
        QVERIFY(toggle->isChecked());
    }

    void feedbackFollowsSaveAndReset()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        BrevantApp::FeedbackLabel* feedback = harness.view().settingsPage()->feedback();
        QCOMPARE(feedback->text(), initialFeedback);
        QCOMPARE(feedback->symbol(), QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(feedback->color(), BrevantApp::ViewStyle::secondary(feedback->palette()));

        // 80 is a valid port number but below the 1024 that the form demands.
        retype(form(harness)->listenPortField(), QStringLiteral("80"));
        ViewHarness::button(harness.view().settingsPage(), QStringLiteral("保存设置"))->click();
        // Read without settle(): a refused save must report its reason before the click returns.
        QCOMPARE(feedback->text(), QStringLiteral("本地监听端口无效，请输入 1024 到 65535 之间的数字。"));
        QCOMPARE(feedback->color(), BrevantApp::ViewStyle::red());

        ViewHarness::button(harness.view().settingsPage(), QStringLiteral("恢复默认"))->click();
        QCOMPARE(feedback->text(), QStringLiteral("已恢复默认值，点击保存设置后生效。"));
        // The reset replaces the refused text too, so 80 does not stay behind in the field.
        QCOMPARE(form(harness)->listenPortField()->text(), QStringLiteral("18082"));
        QCOMPARE(feedback->symbol(), QStringLiteral("checkmark.circle.fill"));

        retype(form(harness)->listenPortField(), QStringLiteral("19010"));
        ViewHarness::button(harness.view().settingsPage(), QStringLiteral("保存设置"))->click();
        // An accepted save finishes later than the click, so its message and file are checked
        // after this.
        harness.models.settle();
        QCOMPARE(feedback->text(), savedFeedback);
        QCOMPARE(harness.models.readConfig().listenPort, 19010);
        // Now the summary shows the new port, which typing alone did not change.
        QCOMPARE(harness.labelText("summaryListenAddress"), QStringLiteral("127.0.0.1:19010"));
    }

    // A save marks every wrong field at once, each with its message beside it; a field's
    // mark goes as soon as its text is right, the other's stays.
    void everyWrongFieldIsMarked_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("portMarked");
        QTest::addColumn<bool>("urlMarked");
        // The single feedback line has room for one message; the marks beside the fields carry the
        // rest.
        QTest::addColumn<QString>("feedback");
        const QString urlText =
            QStringLiteral("动态地址接口无效，请输入 http:// 或 https:// 开头的完整地址。");
        const QString portText = QStringLiteral("本地监听端口无效，请输入 1024 到 65535 之间的数字。");
        // Both fields are wrong and both get a mark, while the feedback line names the URL, which
        // goes before the port.
        QTest::newRow("both") << "80"
                              << "ftp://discovery.test/x" << true << true << urlText;
        // 65536 is one above the highest port.
        QTest::newRow("port") << "65536"
                              << "http://discovery.test/x" << true << false << portText;
        // The scheme is right but the host is empty, so a check of the prefix alone would not
        // catch it.
        QTest::newRow("url") << "18090"
                             << "http:///x" << false << true << urlText;
    }
    void everyWrongFieldIsMarked()
    {
        QFETCH(QString, port);
        QFETCH(QString, url);
        QFETCH(bool, portMarked);
        QFETCH(bool, urlMarked);
        ViewHarness harness;
        harness.select(AppSection::settings);
        BrevantApp::SettingsForm* fields = form(harness);
        retype(fields->listenPortField(), port);
        retype(fields->discoveryURLField(), url);
        // Return in this field starts the save that judges both texts.
        QTest::keyClick(fields->discoveryURLField(), Qt::Key_Return);
        harness.models.settle();
        QTEST(harness.model().settings().feedbackText(), "feedback");
        auto* portMessage = harness.find<QLabel>(QStringLiteral("listenPortMessage"));
        auto* urlMessage = harness.find<QLabel>(QStringLiteral("discoveryURLMessage"));
        // isVisible() is true only when the parents are shown too, which is why the settings
        // section is selected first.
        QCOMPARE(portMessage->isVisible(), portMarked);
        QCOMPARE(urlMessage->isVisible(), urlMarked);
        // A wrong field is marked by a style sheet of its own, so an empty one means that there is
        // no mark.
        QCOMPARE(!fields->listenPortField()->styleSheet().isEmpty(), portMarked);
        QCOMPARE(!fields->discoveryURLField()->styleSheet().isEmpty(), urlMarked);
        if (portMarked) {
            QCOMPARE(portMessage->text(), QStringLiteral("请输入 1024 到 65535 之间的数字"));
            // The message is also set as the field's description, so a screen reader announces
            // what the mark shows.
            QCOMPARE(fields->listenPortField()->accessibleDescription(), portMessage->text());
        }
        // Nothing was saved, and what was typed is still there.
        QCOMPARE(harness.models.readConfig().listenPort, 18082);
        QCOMPARE(fields->listenPortField()->text(), port);

        // No save follows: correcting the text must be enough to remove the port's mark, while the
        // URL's mark depends on its own text and stays as it was.
        retype(fields->listenPortField(), QStringLiteral("18090"));
        QVERIFY(!portMessage->isVisible());
        QCOMPARE(urlMessage->isVisible(), urlMarked);
    }

    // The port field takes digits (and the plus sign and spaces of a paste), never letters.
    void thePortFieldRefusesLetters()
    {
        ViewHarness harness;
        harness.select(AppSection::settings);
        QLineEdit* field = form(harness)->listenPortField();
        // Of these eight keys the three letters are refused one by one, and the digits around them
        // join up to 18090.
        retype(field, QStringLiteral("18a0b9x0"));
        QCOMPARE(field->text(), QStringLiteral("18090"));
        // The field keeps the spaces and the plus sign as typed and does not trim them.
        retype(field, QStringLiteral(" +18082 "));
        QCOMPARE(field->text(), QStringLiteral(" +18082 "));
    }
};

QUOREL_APP_TEST_MAIN(SettingsPageTest)
#include "SettingsPageTest.moc"
