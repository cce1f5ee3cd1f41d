/*
 * Maps a service status to the fixed wording and symbol names shown for it. Each public function
 * picks the status's row from one table through rowFor and reads a single field of it; titles and
 * sentences then go through shown for translation, while symbol names are returned as they stand.
 * The table holds untranslated sources and no translated text is kept, so a change of language
 * shows from the next call on.
 */
#include "BrevantApp/Texts/StatusPresentation.h"

#include <QCoreApplication>

namespace BrevantApp {

using BrevantCore::ServiceStatus;

namespace {

// One row of the presentation table; the order of the fields follows the functions below.
// The texts are the sources of their translations, looked up when they are shown.
struct Row {
    // All eight fields have one type and are filled by position, so swapping two of them here, or
    // two values in a row, still compiles and shows the wrong text.
    const char* summary;
    const char* hero;
    const char* menu;
    const char* badge;
    // The two symbol fields are names, not texts: the rows leave them out of QT_TRANSLATE_NOOP and
    // their getters skip shown.
    const char* bigSymbol;
    const char* menuBarSymbol;
    const char* heroSubtitle;
    const char* settingsDescription;
};

// The rows are built once, on the first call, and live until the program ends, so the returned
// reference stays valid for the caller.
const Row& rowFor(ServiceStatus status)
{
    static const Row stopped{
        QT_TRANSLATE_NOOP("StatusPresentation", "关闭"),
        QT_TRANSLATE_NOOP("StatusPresentation", "已关闭"),
        QT_TRANSLATE_NOOP("StatusPresentation", "已停止"),
        QT_TRANSLATE_NOOP("StatusPresentation", "已停止"),
        "pause.circle.fill",
        "circle",
        QT_TRANSLATE_NOOP("StatusPresentation", "本机端口没有转发服务。"),
        QT_TRANSLATE_NOOP("StatusPresentation", "转发服务当前未运行，配置保存后需要手动启动。")};
    // Shares its menu bar symbol with checking, so there only the texts tell the two apart. Its
    // first three titles are one source in one context and therefore share one translation.
    static const Row starting{QT_TRANSLATE_NOOP("StatusPresentation", "启动中"),
                              QT_TRANSLATE_NOOP("StatusPresentation", "启动中"),
                              QT_TRANSLATE_NOOP("StatusPresentation", "启动中"),
                              QT_TRANSLATE_NOOP("StatusPresentation", "正在启动"),
                              "arrow.up.circle.fill",
                              "arrow.triangle.2.circlepath.circle.fill",
                              QT_TRANSLATE_NOOP("StatusPresentation", "正在建立本机监听和目标转发。"),
                              QT_TRANSLATE_NOOP("StatusPresentation", "正在启动本地监听和转发进程。")};
    static const Row running{
        QT_TRANSLATE_NOOP("StatusPresentation", "运行中"),
        QT_TRANSLATE_NOOP("StatusPresentation", "运行中"),
        QT_TRANSLATE_NOOP("StatusPresentation", "运行中"),
        QT_TRANSLATE_NOOP("StatusPresentation", "运行中"),
        "checkmark.circle.fill",
        "arrow.left.arrow.right.circle.fill",
        QT_TRANSLATE_NOOP("StatusPresentation", "转发服务正在工作。"),
        QT_TRANSLATE_NOOP("StatusPresentation", "转发服务正在运行，本机 iSCSI 客户端可连接本地监听地址。")};
    // The menu bar symbol is already that of stopped, so it does not change again when the stop
    // completes.
    static const Row stopping{QT_TRANSLATE_NOOP("StatusPresentation", "关闭中"),
                              QT_TRANSLATE_NOOP("StatusPresentation", "关闭中"),
                              QT_TRANSLATE_NOOP("StatusPresentation", "停止中"),
                              QT_TRANSLATE_NOOP("StatusPresentation", "正在停止"),
                              "stop.circle.fill",
                              "circle",
                              QT_TRANSLATE_NOOP("StatusPresentation", "正在关闭当前转发进程。"),
                              QT_TRANSLATE_NOOP("StatusPresentation", "正在停止当前转发进程。")};
    static const Row failed{
        QT_TRANSLATE_NOOP("StatusPresentation", "异常"),
        QT_TRANSLATE_NOOP("StatusPresentation", "异常"),
        QT_TRANSLATE_NOOP("StatusPresentation", "异常"),
        QT_TRANSLATE_NOOP("StatusPresentation", "异常"),
        "exclamationmark.triangle.fill",
        "exclamationmark.triangle.fill",
        QT_TRANSLATE_NOOP("StatusPresentation", "转发服务需要处理错误后再运行。"),
        QT_TRANSLATE_NOOP("StatusPresentation", "转发服务出现异常，请查看最近错误或运行日志。")};
    static const Row checking{
        QT_TRANSLATE_NOOP("StatusPresentation", "检查中"),
        QT_TRANSLATE_NOOP("StatusPresentation", "检查中"),
        QT_TRANSLATE_NOOP("StatusPresentation", "检查中"),
        QT_TRANSLATE_NOOP("StatusPresentation", "正在检查"),
        "arrow.triangle.2.circlepath.circle.fill",
        "arrow.triangle.2.circlepath.circle.fill",
        QT_TRANSLATE_NOOP("StatusPresentation", "正在检查目标地址和本机监听。"),
        QT_TRANSLATE_NOOP("StatusPresentation", "正在检查目标地址、监听端口和转发进程状态。")};
    // Without a default case, a compiler that warns about unhandled enumerators can point here
    // when a status is added.
    switch (status) {
    case ServiceStatus::stopped:
        return stopped;
    case ServiceStatus::starting:
        return starting;
    case ServiceStatus::running:
        return running;
    case ServiceStatus::stopping:
        return stopping;
    case ServiceStatus::failed:
        return failed;
    case ServiceStatus::checking:
        return checking;
    }
    // Reached only by a value outside the cases above, which then reads as stopped instead of
    // leaving the function without a result.
    return stopped;
}

// The context must equal the one in the QT_TRANSLATE_NOOP marks; under another one the lookup
// finds nothing and the Chinese source is shown.
QString shown(const char* text)
{
    return QCoreApplication::translate("StatusPresentation", text);
}

} // namespace

QString StatusPresentation::summaryTitle(ServiceStatus status)
{
    return shown(rowFor(status).summary);
}
QString StatusPresentation::heroTitle(ServiceStatus status)
{
    return shown(rowFor(status).hero);
}
QString StatusPresentation::menuTitle(ServiceStatus status)
{
    return shown(rowFor(status).menu);
}
QString StatusPresentation::badgeTitle(ServiceStatus status)
{
    return shown(rowFor(status).badge);
}

QString StatusPresentation::bigSymbol(ServiceStatus status)
{
    return QString::fromUtf8(rowFor(status).bigSymbol);
}

QString StatusPresentation::menuBarSymbol(ServiceStatus status)
{
    return QString::fromUtf8(rowFor(status).menuBarSymbol);
}

QString StatusPresentation::heroSubtitle(ServiceStatus status)
{
    return shown(rowFor(status).heroSubtitle);
}

QString StatusPresentation::settingsDescription(ServiceStatus status)
{
    return shown(rowFor(status).settingsDescription);
}

} // namespace BrevantApp
