#pragma once

#include <QString>
#include <QWidget>
#include <array>

namespace BrevantApp {

class AppViewModel;
class StatusTile;

// The row of five tiles under the hero panel: listener, target, forwarding process, last
// check and open connections, sharing the width equally.
class StatusQuickGrid : public QWidget {
    Q_OBJECT

public:
    StatusQuickGrid(AppViewModel& viewModel, const QString& targetText, QWidget* parent = nullptr);

    void setTargetText(const QString& targetText);
    const StatusTile* tile(int index) const { return tiles_.at(static_cast<std::size_t>(index)); }

private:
    void redraw();

    AppViewModel& viewModel_;
    QString targetText_;
    std::array<StatusTile*, 5> tiles_{};
};

} // namespace BrevantApp
