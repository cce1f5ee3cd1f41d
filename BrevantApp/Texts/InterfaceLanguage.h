#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>

namespace BrevantApp {

// Which language the window, the tray and the notifications speak. The texts are written
// in Simplified Chinese; every other language is a compiled translation built into the
// program (":/translations/quorel_<code>.qm"), so a new language is a new translation file
// and nothing here. The service log, the command line and the JSON stay English whatever
// is chosen.
class InterfaceLanguage {
public:
    // The code of the texts as written.
    static inline const QString chinese = QStringLiteral("zh_CN");
    // Spoken when the desktop's language has no translation.
    static inline const QString fallback = QStringLiteral("en");

    // The codes of the built-in translations, sorted ("en").
    static QStringList translations();
    // The language to speak: the setting when it names Chinese or a built-in translation,
    // else the desktop's, going down its languages in order of preference
    // (QLocale::system().uiLanguages(), which honours LANGUAGE, LC_ALL, LC_MESSAGES and LANG):
    // Chinese for any Chinese, else the first with a translation; else English.
    static QString choose(const QString& setting, const QStringList& desktopLanguages);
    // The language setting of the config file, read without touching the file; empty when
    // the file, the key or a text value is missing (the service loads the file properly).
    static QString settingIn(const std::filesystem::path& configFile);
    // Makes the application speak the language from now on, replacing what an earlier call
    // installed; false when its translation cannot be loaded (the texts stay as written).
    static bool install(const QString& code);
    // The language's own name for it, as a language picker shows it ("English", "简体中文").
    static QString nativeName(const QString& code);
};

} // namespace BrevantApp
