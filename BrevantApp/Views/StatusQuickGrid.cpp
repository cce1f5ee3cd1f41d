/*
 * Fills a row of tiles with short facts from the service state and the settings draft. The
 * constructor makes the tiles without values, and redraw sets them all, at first and again when
 * the state, the draft or the target text changes. A change of the connections alone takes a
 * shorter path and sets just the last tile.
 */
#include "BrevantApp/Views/StatusQuickGrid.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/StatusTexts.h"
#include "BrevantApp/Views/StatusTile.h"
#include "BrevantApp/Views/TileRow.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QHBoxLayout>

namespace BrevantApp {

StatusQuickGrid::StatusQuickGrid(AppViewModel& viewModel, const QString& targetText, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), targetText_(targetText)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new TileRow(12, this);
    layout->addWidget(row);
    // The order matters: redraw and the connections handler reach the tiles by index, from 0 for
    // the listener to 4 for the connections. A tile moved here has to move there too.
    tiles_ = {new StatusTile(tr("本地监听"), {}, QStringLiteral("network"), this),
              new StatusTile(tr("当前目标"), {}, QStringLiteral("arrow.forward.circle"), this),
              new StatusTile(tr("转发进程"), {}, QStringLiteral("terminal"), this),
              new StatusTile(tr("上次检查"), {}, QStringLiteral("clock"), this),
              new StatusTile(tr("活动连接"), {}, QStringLiteral("arrow.left.arrow.right.circle.fill"), this)};
    for (StatusTile* tile : tiles_) {
        row->addItem(tile);
    }
    // The value and the tile's inner margins.
    row->setMinimumItemWidth(ViewStyle::narrowestValueWidth() + 2 * 14);
    connect(&viewModel_.state(), &ServiceState::changed, this, &StatusQuickGrid::redraw);
    connect(&viewModel_.state(), &ServiceState::connectionsChanged, this,
            [this] { tiles_[4]->setValue(StatusTexts::connectionsText(viewModel_.state().snapshot())); });
    // The listen address shows the host as typed.
    connect(&viewModel_.draft(), &SettingsDraft::changed, this, &StatusQuickGrid::redraw);
    // Has to come after tiles_ is filled, because redraw follows each pointer without a check.
    redraw();
}

void StatusQuickGrid::setTargetText(const QString& targetText)
{
    // Stored so that redraws caused by the state or the draft can show the same target again.
    targetText_ = targetText;
    redraw();
}

void StatusQuickGrid::redraw()
{
    const ServiceState& state = viewModel_.state();
    tiles_[0]->setValue(DisplayTexts::listenAddressText(viewModel_.draft().workingConfig()));
    tiles_[1]->setValue(targetText_);
    tiles_[2]->setValue(DisplayTexts::runtimeDisplayText(state.socatRuntimeText()));
    tiles_[3]->setValue(state.lastCheckText());
    tiles_[4]->setValue(StatusTexts::connectionsText(state.snapshot()));
}

} // namespace BrevantApp
