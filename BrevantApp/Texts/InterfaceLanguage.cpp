#include "BrevantApp/Texts/InterfaceLanguage.h"

#include "BrevantCore/Support/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTranslator>
#include <exception>
#include <fcntl.h>
#include <memory>

namespace BrevantApp {

namespace {

const QString folder = QStringLiteral(":/translations");
const QString prefix = QStringLiteral("quorel_");

// The translator in use; the application keeps only a pointer to it.
std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QStringList InterfaceLanguage::translations()
{
    QStringList codes;
    const QStringList files =
        QDir(folder).entryList({prefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        codes << file.mid(prefix.size(), file.size() - prefix.size() - 3);
    }
    return codes;
}

QString InterfaceLanguage::choose(const QString& setting, const QStringList& desktopLanguages)
{
    const QStringList available = translations();
    if (setting == chinese || available.contains(setting)) {
        return setting;
    }
    for (const QString& tag : desktopLanguages) {
        const QLocale wanted(tag);
        if (wanted.language() == QLocale::Chinese) {
            return chinese;
        }
        // "pt_BR" before "pt" when both exist; otherwise any of the same language.
        if (available.contains(wanted.name())) {
            return wanted.name();
        }
        for (const QString& code : available) {
            if (wanted.language() != QLocale::C && QLocale(code).language() == wanted.language()) {
                return code;
            }
        }
    }
    return available.contains(fallback) ? fallback : chinese;
}

QString InterfaceLanguage::settingIn(const std::filesystem::path& configFile)
{
    // Read the way the service reads the file: a FIFO or a link planted there must neither
    // hang the start nor choose what is read.
    std::string bytes;
    try {
        const auto file = BrevantCore::RegularFile::open(configFile, O_RDONLY);
        if (!file) {
            return {};
        }
        // The config is a few hundred bytes; anything far larger is not one the service wrote.
        bytes = file->read(0, std::size_t(1) << 20);
    } catch (const std::exception&) {
        return {};
    }
    const QJsonValue value =
        QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object().value(QStringLiteral("language"));
    return value.isString() ? value.toString() : QString();
}

bool InterfaceLanguage::install(const QString& code)
{
    auto& current = installed();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (code == chinese) {
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(prefix + code, folder) || !QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    current = std::move(translator);
    return true;
}

QString InterfaceLanguage::nativeName(const QString& code)
{
    if (code == chinese) {
        return QStringLiteral("简体中文");
    }
    const QLocale locale(code);
    // Qt names English after its territory ("American English"); a picker says "English".
    if (locale.language() == QLocale::English && !code.contains(QLatin1Char('_'))) {
        return QStringLiteral("English");
    }
    QString name = locale.nativeLanguageName();
    if (!name.isEmpty()) {
        name[0] = name[0].toUpper();
    }
    return name.isEmpty() ? code : name;
}

} // namespace BrevantApp
