#pragma once

#include <QWidget>

namespace BrevantApp {

// The first row of the sidebar: the application icon with the name and "系统托盘后台运行".
class SidebarHeader : public QWidget {
    Q_OBJECT

public:
    explicit SidebarHeader(QWidget* parent = nullptr);
};

} // namespace BrevantApp
