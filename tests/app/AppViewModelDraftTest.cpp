/*
 * Tests what happens to the typed discovery URL and listen port, first in the two static
 * validators and then through a complete save. The validator tables list accepted and refused
 * texts, including the limits of the port range. The save test runs a whole model in a harness: it
 * sets both drafts, saves, checks the immediate feedback, lets the work settle, and then compares
 * feedback, drafts and configuration file.
 */
#include "ModelHarness.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

using BrevantApp::AppViewModel;
using BrevantApp::SettingsDraft;
using BrevantAppTest::ModelHarness;

namespace {
// The messages are spelled out here instead of being taken from the application, so a changed
// wording makes the tests fail.
const QString invalidURLText =
    QStringLiteral("动态地址接口无效，请输入 http:// 或 https:// 开头的完整地址。");
const QString invalidPortText = QStringLiteral("本地监听端口无效，请输入 1024 到 65535 之间的数字。");
} // namespace

// The settings drafts: which texts pass as discovery URL and listen port, what the user
// sees for a bad one, and how accepted drafts are rewritten before they are saved.
class AppViewModelDraftTest : public QObject {
    Q_OBJECT

private slots:
    void discoveryURL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain http") << "http://discovery.example.com/dynamic-port" << true;
        QTest::newRow("https with port") << "https://10.0.0.1:8443/target" << true;
        QTest::newRow("capital HTTPS") << "HTTPS://discovery.example.com/x" << true;
        QTest::newRow("mixed case scheme") << "HtTp://discovery.example.com" << true;
        QTest::newRow("ftp") << "ftp://discovery.example.com/x" << false;
        // The scheme is fine but the host between the second and third slash is empty, which is
        // enough to refuse it.
        QTest::newRow("no host") << "http:///path" << false;
        QTest::newRow("space inside") << "http://discovery.example.com/a b" << false;
        QTest::newRow("space in host") << "http://disc overy.example.com/" << false;
        QTest::newRow("no scheme") << "discovery.example.com/x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("scheme only") << "http:" << false;
    }
    // A refused text yields no value. An accepted one must also come back character for character.
    void discoveryURL()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const auto url = SettingsDraft::validDiscoveryURL(text);
        QCOMPARE(url.has_value(), accepted);
        if (url) {
            // Kept as typed: an upper-case scheme is not rewritten.
            QCOMPARE(QString::fromStdString(url->absoluteString()), text);
        }
    }

    void listenPort_data()
    {
        QTest::addColumn<QString>("text");
        // A port of -1 marks a text that must be refused; no valid port is negative. The LL suffix
        // is needed because the type of each cell has to match the column.
        QTest::addColumn<qlonglong>("port");
        QTest::newRow("plain") << "18082" << 18082LL;
        QTest::newRow("plus sign") << "+18082" << 18082LL;
        QTest::newRow("surrounding spaces") << " 18082 " << 18082LL;
        QTest::newRow("tab and line break") << "\t18082\n" << 18082LL;
        QTest::newRow("leading zero") << "018082" << 18082LL;
        // Both ends of the range are valid, 1024 and 65535, and the two rows after them sit one
        // step outside.
        QTest::newRow("lowest") << "1024" << 1024LL;
        QTest::newRow("highest") << "65535" << 65535LL;
        QTest::newRow("1023") << "1023" << -1LL;
        QTest::newRow("65536") << "65536" << -1LL;
        QTest::newRow("negative") << "-18082" << -1LL;
        QTest::newRow("letters") << "abc" << -1LL;
        QTest::newRow("digits and letters") << "18082a" << -1LL;
        QTest::newRow("space inside") << "18 082" << -1LL;
        QTest::newRow("lone plus") << "+" << -1LL;
        // Guards against dropping the plus and then reading the rest as a signed number.
        QTest::newRow("two signs") << "+-18082" << -1LL;
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("blank") << "   " << -1LL;
        // Twenty digits, more than a signed 64-bit integer can hold (at most 9223372036854775807).
        // Overflow must give no value rather than a wrapped or clamped port.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << -1LL;
        // These characters are Unicode digits, so a check that accepts any digit would let them
        // through; only ASCII digits may pass.
        QTest::newRow("full-width digits") << QStringLiteral("１８０８２") << -1LL;
    }
    void listenPort()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, port);
        const auto parsed = SettingsDraft::validListenPort(text);
        // Handled apart because an empty optional must not be dereferenced.
        if (port < 0) {
            QVERIFY(!parsed.has_value());
        } else {
            QVERIFY(parsed.has_value());
            QCOMPARE(*parsed, port);
        }
    }

    // A save with the drafts as typed: rejected ones show their text and reach no file;
    // accepted ones are rewritten and saved.
    void saveDrafts_data()
    {
        QTest::addColumn<QString>("urlDraft");
        QTest::addColumn<QString>("portDraft");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QString>("urlAfter");
        QTest::addColumn<QString>("portAfter");
        // Must stay identical to the text saveDrafts compares with, as that comparison decides
        // whether a row counts as rejected.
        const QString saved = QStringLiteral("设置已保存。启动状态变更请使用上方启动/停止按钮。");
        QTest::newRow("url with surrounding spaces") << "  http://d.example.com/x \n"
                                                     << "18082" << saved << "http://d.example.com/x"
                                                     << "18082";
        QTest::newRow("port with plus") << "http://d.example.com/x"
                                        << "+18083" << saved << "http://d.example.com/x"
                                        << "18083";
        QTest::newRow("port with leading zero") << "http://d.example.com/x"
                                                << "018082" << saved << "http://d.example.com/x"
                                                << "18082";
        // A refused draft is left in its field as typed, so the user can correct it; the expected
        // texts after the save equal the input.
        QTest::newRow("ftp url") << "ftp://d.example.com/x"
                                 << "18082" << invalidURLText << "ftp://d.example.com/x"
                                 << "18082";
        QTest::newRow("bad port") << "http://d.example.com/x"
                                  << "80" << invalidPortText << "http://d.example.com/x"
                                  << "80";
        // With two bad fields just one message is shown, and the URL takes precedence over the
        // port.
        QTest::newRow("both bad shows the url text") << "http:///path"
                                                     << "abc" << invalidURLText << "http:///path"
                                                     << "abc";
    }
    void saveDrafts()
    {
        QFETCH(QString, urlDraft);
        QFETCH(QString, portDraft);
        QFETCH(QString, feedback);
        QFETCH(QString, urlAfter);
        QFETCH(QString, portAfter);
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // Read after start-up, when the configuration file exists, to prove later that a refused
        // save left it unchanged.
        const auto before = harness.readConfig();
        model.draft().setDiscoveryURLText(urlDraft);
        model.draft().setListenPortText(portDraft);
        model.settings().save();
        // The expected outcome follows from the feedback column, which saves a separate flag in
        // every row.
        const bool rejected = feedback != QStringLiteral("设置已保存。启动状态变更请使用上方启动/停止按钮。");
        if (rejected) {
            // Refused at once, without a round trip through the controller.
            QCOMPARE(model.settings().feedbackText(), feedback);
            QVERIFY(model.settings().feedbackIsError());
        } else {
            // An accepted save finishes later, so this interim text is visible only before
            // settle() runs.
            QCOMPARE(model.settings().feedbackText(), QStringLiteral("正在保存设置..."));
            QVERIFY(!model.settings().feedbackIsError());
        }
        // Run for refused rows as well, to show that no later reply replaces the error or touches
        // the drafts.
        harness.settle();
        QCOMPARE(model.settings().feedbackText(), feedback);
        QCOMPARE(model.settings().feedbackIsError(), rejected);
        QCOMPARE(model.draft().discoveryURLText(), urlAfter);
        QCOMPARE(model.draft().listenPortText(), portAfter);
        const auto after = harness.readConfig();
        if (rejected) {
            QVERIFY(after == before);
            // The refused texts still differ from what is saved, so the form keeps counting as
            // edited.
            QVERIFY(model.draft().hasUnsavedChanges());
        } else {
            QCOMPARE(QString::fromStdString(after.discoveryURL.absoluteString()), urlAfter);
            // The number is compared as text with the rewritten draft: "+18083" has to end up as
            // 18083 in the file and as "18083" in the field.
            QCOMPARE(QString::number(after.listenPort), portAfter);
            QVERIFY(!model.draft().hasUnsavedChanges());
        }
    }
};

QUOREL_APP_TEST_MAIN(AppViewModelDraftTest)
#include "AppViewModelDraftTest.moc"
