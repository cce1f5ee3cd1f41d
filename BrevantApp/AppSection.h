#pragma once

#include <QCoreApplication>
#include <QString>
#include <array>

namespace BrevantApp {

// The sections of the main window, in the order the sidebar lists them.
enum class AppSection { status, settings, logs };

inline constexpr std::array<AppSection, 3> allAppSections{AppSection::status, AppSection::settings,
                                                          AppSection::logs};

// The row title of a section, which is also its identity.
inline QString appSectionTitle(AppSection section)
{
    switch (section) {
    case AppSection::status:
        return QCoreApplication::translate("AppSection", "状态总览");
    case AppSection::settings:
        return QCoreApplication::translate("AppSection", "转发设置");
    case AppSection::logs:
        return QCoreApplication::translate("AppSection", "运行日志");
    }
    return {};
}

} // namespace BrevantApp
