/*
 * Stacks the header, the notice, the hero panel, the tiles and the detail rows, and feeds the last
 * three from the service state. The hero panel and the tiles also listen to ServiceState
 * themselves; the page supplies the target text to both and the fallback line to the hero panel.
 * Each ServiceState::changed runs redrawTarget and then redrawDetails.
 */
#include "BrevantApp/Views/StatusPage.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/StatusTexts.h"
#include "BrevantApp/Views/DetailGrid.h"
#include "BrevantApp/Views/FirstRunNotice.h"
#include "BrevantApp/Views/PageHeader.h"
#include "BrevantApp/Views/StatusHeroPanel.h"
#include "BrevantApp/Views/StatusQuickGrid.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QVBoxLayout>

namespace BrevantApp {

StatusPage::StatusPage(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), notice_(new FirstRunNotice(viewModel, this)),
      hero_(
          new StatusHeroPanel(viewModel, DisplayTexts::targetText(viewModel.state().currentTarget()), this)),
      quickGrid_(
          new StatusQuickGrid(viewModel, DisplayTexts::targetText(viewModel.state().currentTarget()), this)),
      details_(new DetailGrid({}, this))
{
    setObjectName(QStringLiteral("statusPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ViewStyle::pageSpacing);
    auto* header = new PageHeader(tr("状态总览"), tr("确认转发是否正在工作，并执行常用控制。"), this);
    // Created after the panels, but read first: screen readers follow the child order.
    header->lower();
    column->addWidget(header);
    column->addWidget(notice_);
    column->addWidget(hero_);
    column->addWidget(quickGrid_);
    column->addWidget(details_);
    column->addStretch(1);

    // The hero panel and the tiles connected to this signal in their own constructors, so their
    // slots run first, still with the old target text. This later call hands them the new one and
    // makes them redraw.
    connect(&viewModel_.state(), &ServiceState::changed, this, [this] {
        redrawTarget();
        redrawDetails();
    });
    // Only the details need a first pass, since the initializers already gave the target text to
    // both panels.
    redrawDetails();
}

void StatusPage::redrawTarget()
{
    const QString target = DisplayTexts::targetText(viewModel_.state().currentTarget());
    hero_->setTargetText(target);
    quickGrid_->setTargetText(target);
}

void StatusPage::redrawDetails()
{
    // Credentials inside the discovery URL stay out of sight on a page anyone may glance at.
    const ServiceState& state = viewModel_.state();
    const QString discovery = QString::fromStdString(state.savedConfig().discoveryURL.redactedString());
    // The row is hidden further down by its label, so the translated text there has to match the
    // one in this list. The last row shows only when the snapshot has both lastError and
    // lastErrorKind.
    details_->setRows({{tr("动态地址接口"), discovery},
                       {tr("内置转发组件"), state.forwarderExecutableText()},
                       {tr("最近错误"), StatusTexts::lastErrorDisplayText(state.snapshot())},
                       {tr("错误详情"), state.lastErrorText()}});
    // The exact description beside its explanation; an error without one shows it above.
    details_->setRowHidden(tr("错误详情"), !state.snapshot().lastError || !state.snapshot().lastErrorKind);
    hero_->setFallbackText(StatusTexts::fallbackText(state.snapshot(), std::chrono::system_clock::now()));
}

} // namespace BrevantApp
