/*
 * Pins down how the interface language is found and put to use. A code read from the config file,
 * or an empty string, goes into choose() together with the desktop's list of languages, and the
 * code that comes out goes to install(), which changes what translate() answers. The source texts
 * are Chinese, so Chinese is not among the translations, and installing it brings the source texts
 * back. The installed language is shared by the whole application, so tests that change it rely on
 * cleanup() to restore Chinese.
 */
#include "TestEnvironment.h"

#include "BrevantApp/Texts/InterfaceLanguage.h"
#include "BrevantApp/Texts/NotificationTexts.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <sys/stat.h>

using BrevantApp::InterfaceLanguage;

// Which language the window speaks: the setting, else the desktop's, else English; and the
// translator that makes the texts speak it.
class InterfaceLanguageTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every data row as well as after every plain test, so a row that
    // installed English cannot influence the next one.
    void cleanup() { InterfaceLanguage::install(InterfaceLanguage::chinese); }

    void theBuiltInTranslationsIncludeEnglish()
    {
        QVERIFY(InterfaceLanguage::translations().contains(QStringLiteral("en")));
        // Chinese needs no translation, being the language the texts are written in; install() has
        // to accept it all the same.
        QVERIFY(!InterfaceLanguage::translations().contains(InterfaceLanguage::chinese));
    }

    // The rows fall into three groups: an empty setting leaves the choice to the desktop, a known
    // code wins over the desktop, and an unknown code counts as no setting. So "pt_BR" on a
    // Chinese desktop gives zh_CN, and "es" on a Spanish one gives en, as neither the setting nor
    // the desktop's language is spoken.
    void choosesTheSettingElseTheDesktopElseEnglish_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("no setting, Chinese desktop") << ""
                                                     << "zh_CN"
                                                     << "zh_CN";
        // A Chinese desktop of another region gets zh_CN too and does not drop to English.
        QTest::newRow("no setting, Taiwanese desktop") << ""
                                                       << "zh_TW"
                                                       << "zh_CN";
        QTest::newRow("no setting, Hong Kong desktop") << ""
                                                       << "zh_HK"
                                                       << "zh_CN";
        QTest::newRow("no setting, US desktop") << ""
                                                << "en_US"
                                                << "en";
        QTest::newRow("no setting, British desktop") << ""
                                                     << "en_GB"
                                                     << "en";
        QTest::newRow("no setting, German desktop") << ""
                                                    << "de_DE"
                                                    << "en";
        // The locale a process sees when its environment sets none.
        QTest::newRow("no setting, C locale") << ""
                                              << "C"
                                              << "en";
        QTest::newRow("Chinese on a French desktop") << "zh_CN"
                                                     << "fr_FR"
                                                     << "zh_CN";
        QTest::newRow("English on a Chinese desktop") << "en"
                                                      << "zh_CN"
                                                      << "en";
        QTest::newRow("unknown code, Chinese desktop") << "pt_BR"
                                                       << "zh_CN"
                                                       << "zh_CN";
        QTest::newRow("unknown code, Spanish desktop") << "es"
                                                       << "es_ES"
                                                       << "en";
        // A setting has to match a code exactly: "zh" is not "zh_CN", so it is passed over and the
        // US desktop decides.
        QTest::newRow("a locale name is no setting") << "zh"
                                                     << "en_US"
                                                     << "en";
    }
    void choosesTheSettingElseTheDesktopElseEnglish()
    {
        QFETCH(QString, setting);
        QFETCH(QString, desktop);
        QFETCH(QString, spoken);
        // uiLanguages() spreads one locale into a list of names written with hyphens, such as
        // "en-GB", while the codes that come out use an underscore, as in "zh_CN"; choose() has to
        // bridge the two.
        QCOMPARE(InterfaceLanguage::choose(setting, QLocale(desktop).uiLanguages()), spoken);
    }

    // The desktop's languages count in their order of preference (LANGUAGE=fr:zh_CN).
    void goesDownTheDesktopsLanguagesInOrder_data()
    {
        QTest::addColumn<QStringList>("desktop");
        QTest::addColumn<QString>("spoken");
        // Neither "fr" nor "fr-FR" is spoken, so the search moves on and "zh-CN" decides.
        QTest::newRow("French, then Chinese") << QStringList{"fr", "fr-FR", "zh-CN", "zh"} << "zh_CN";
        QTest::newRow("German, then English") << QStringList{"de-DE", "de", "en-GB"} << "en";
        // The first language that is spoken ends the search, so the Chinese entry behind it has no
        // say.
        QTest::newRow("English, then Chinese") << QStringList{"en-US", "en", "zh-CN"} << "en";
        QTest::newRow("French only") << QStringList{"fr-FR", "fr"} << "en";
        // With no languages to go through, the result is the same English fallback as for a list
        // without a match.
        QTest::newRow("nothing") << QStringList{} << "en";
    }
    void goesDownTheDesktopsLanguagesInOrder()
    {
        QFETCH(QStringList, desktop);
        QFETCH(QString, spoken);
        QCOMPARE(InterfaceLanguage::choose(QString(), desktop), spoken);
    }

    // Whatever cannot be read as a language reads as an empty string, the value choose() takes for
    // no setting. That covers a missing key, a value of the wrong type, text that is not JSON, a
    // top level that is not an object, and a file with nothing in it.
    void readsTheSettingWithoutTrustingTheFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("setting");
        QTest::newRow("English") << QByteArray(R"({"language": "en", "listenPort": 18082})") << "en";
        QTest::newRow("Chinese") << QByteArray(R"({"language": "zh_CN"})") << "zh_CN";
        QTest::newRow("no key") << QByteArray(R"({"listenPort": 18082})") << "";
        // The key is present but holds a number, which must not be turned into the string "7".
        QTest::newRow("a number") << QByteArray(R"({"language": 7})") << "";
        QTest::newRow("not JSON") << QByteArray("language=en") << "";
        QTest::newRow("an array") << QByteArray(R"(["en"])") << "";
        QTest::newRow("empty file") << QByteArray() << "";
    }
    void readsTheSettingWithoutTrustingTheFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, setting);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("config.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // Closing writes out what QFile still buffers; settingIn() opens the path by itself and
        // would otherwise find the file empty.
        file.close();
        QCOMPARE(InterfaceLanguage::settingIn(path.toStdString()), setting);
        // Read only: the file is as it was.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);
    }

    // Whatever sits at the config's place, the start neither hangs nor reads through it.
    void aMissingOrHostileConfigFollowsTheDesktop()
    {
        QTemporaryDir folder;
        const auto at = [&](const char* name) {
            return folder.filePath(QString::fromLatin1(name)).toStdString();
        };
        QCOMPARE(InterfaceLanguage::settingIn(at("none.json")), QString());
        // Opening a FIFO for reading normally blocks until a writer turns up, and none does here,
        // so a plain open would hang the test.
        QVERIFY(::mkfifo(at("fifo.json").c_str(), 0600) == 0);
        QCOMPARE(InterfaceLanguage::settingIn(at("fifo.json")), QString());
        QFile real(folder.filePath(QStringLiteral("real.json")));
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.write(R"({"language": "en"})");
        real.close();
        // Read directly first, to show that the contents are good; the empty answer for link.json,
        // which points to this same file, is then due to the link alone.
        QCOMPARE(InterfaceLanguage::settingIn(at("real.json")), QStringLiteral("en"));
        QVERIFY(QFile::link(real.fileName(), folder.filePath(QStringLiteral("link.json"))));
        QCOMPARE(InterfaceLanguage::settingIn(at("link.json")), QString());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.json")));
        QCOMPARE(InterfaceLanguage::settingIn(at("folder.json")), QString());
    }

    void installingSwitchesTheTextsAndChineseRestoresThem()
    {
        // A lambda and not a stored string, since translate() answers with what is installed at
        // the moment of the call. Both the context and the source text have to match an entry for
        // a translation to be found.
        const auto text = [] { return QCoreApplication::translate("BrevantApp::SettingsForm", "界面语言"); };
        QCOMPARE(text(), QStringLiteral("界面语言"));
        QVERIFY(InterfaceLanguage::install(QStringLiteral("en")));
        QCOMPARE(text(), QStringLiteral("Language"));
        // A second install replaces the first rather than stacking on it.
        QVERIFY(InterfaceLanguage::install(QStringLiteral("en")));
        QVERIFY(InterfaceLanguage::install(InterfaceLanguage::chinese));
        // Had the two English installs stacked, taking one away would leave the other in force and
        // the text would still be "Language".
        QCOMPARE(text(), QStringLiteral("界面语言"));
        // An unknown code is answered with false, and the texts stay Chinese.
        QVERIFY(!InterfaceLanguage::install(QStringLiteral("xx")));
        QCOMPARE(text(), QStringLiteral("界面语言"));
    }

    // A failure told on an English desktop is English; on a Chinese one it reads as always.
    void aFailureNotificationSpeaksTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("causeLabel");
        QTest::addColumn<QString>("routeLabel");
        // The labels are compared with their punctuation, which is translated too: a colon and a
        // space in English, a full-width colon without a space in Chinese.
        QTest::newRow("en_US") << "en_US"
                               << "Forwarding failed"
                               << "Cause: "
                               << "\nForwarding: ";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "转发失败"
                               << "原因："
                               << "\n转发：";
    }
    void aFailureNotificationSpeaksTheChosenLanguage()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, summary);
        QFETCH(QString, causeLabel);
        QFETCH(QString, routeLabel);
        // An empty setting lets the desktop of the row decide, so choosing and installing are
        // tested together here.
        QVERIFY(
            InterfaceLanguage::install(InterfaceLanguage::choose(QString(), QLocale(desktop).uiLanguages())));
        BrevantCore::ServiceSnapshot snapshot;
        snapshot.status = BrevantCore::ServiceStatus::failed;
        snapshot.lastError = "missingLocation";
        snapshot.currentTarget = BrevantCore::TargetEndpoint("10.0.0.5", 3260);
        const auto told = BrevantApp::NotificationTexts::forwardingFailed(snapshot);
        QCOMPARE(told.summary, summary);
        // The body is checked at its start and its end; the wording of the cause in between is
        // left open, and a failure prints the whole body.
        QVERIFY2(told.body.startsWith(causeLabel), qPrintable(told.body));
        QVERIFY2(told.body.endsWith(routeLabel + QStringLiteral("127.0.0.1:18082 -> 10.0.0.5:3260")),
                 qPrintable(told.body));
    }

    // German and French have names too, although choose() falls back to English for both, so a
    // name does not depend on the interface speaking the language.
    void languagesAreNamedInThemselves_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("Chinese") << "zh_CN"
                                 << "简体中文";
        QTest::newRow("English") << "en"
                                 << "English";
        QTest::newRow("German") << "de"
                                << "Deutsch";
        QTest::newRow("French") << "fr"
                                << "Français";
    }
    void languagesAreNamedInThemselves()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(InterfaceLanguage::nativeName(code), name);
    }
};

QUOREL_APP_TEST_MAIN(InterfaceLanguageTest)
#include "InterfaceLanguageTest.moc"
