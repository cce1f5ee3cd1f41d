/*
 * Builds the sidebar summary once in the constructor and afterwards only rewrites its contents.
 * Change signals from the service state and from the settings draft both lead to redraw(), which
 * reads its values afresh from the view model, so no copy of the status is kept here. The quit
 * button works in the other direction and calls the view model directly. The view model is held by
 * reference and has to outlive this widget.
 */
#include "BrevantApp/Views/ServiceSummaryView.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Icons/SymbolIcon.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Texts/StatusTexts.h"
#include "BrevantApp/Views/ButtonStyle.h"
#include "BrevantApp/Views/StatusDot.h"
#include "BrevantApp/Views/StatusTint.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace BrevantApp {

ServiceSummaryView::ServiceSummaryView(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), dot_(new StatusDot(this)), title_(new QLabel(this)),
      listenAddress_(new QLabel(this)), explanation_(new QLabel(this))
{
    setObjectName(QStringLiteral("serviceSummary"));
    const QColor secondary = ViewStyle::secondary(palette());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 12, 4, 12);
    column->setSpacing(6);

    auto* heading = new QLabel(tr("服务摘要"), this);
    heading->setFont(ViewStyle::caption());
    ViewStyle::setForeground(heading, secondary);
    column->addWidget(heading);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    dot_->setObjectName(QStringLiteral("summaryDot"));
    title_->setObjectName(QStringLiteral("summaryTitle"));
    title_->setFont(ViewStyle::headline());
    // A first text is set ahead of redraw() because the size hint read below for the dot depends
    // on the label's font and text.
    title_->setText(StatusPresentation::summaryTitle(viewModel_.state().status()));
    dot_->alignWithText(title_->font(), title_->sizeHint().height());
    statusRow->addWidget(dot_, 0, Qt::AlignTop);
    statusRow->addWidget(title_, 1, Qt::AlignTop);
    column->addLayout(statusRow);

    explanation_->setObjectName(QStringLiteral("summaryExplanation"));
    explanation_->setFont(ViewStyle::caption());
    explanation_->setWordWrap(true);
    ViewStyle::setForeground(explanation_, ViewStyle::red());
    // A hidden widget takes no room in the layout, so the address moves up under the status until
    // redraw() has a reason to show.
    explanation_->setVisible(false);
    column->addWidget(explanation_);

    listenAddress_->setObjectName(QStringLiteral("summaryListenAddress"));
    listenAddress_->setFont(ViewStyle::monospaced(ViewStyle::caption()));
    ViewStyle::setForeground(listenAddress_, secondary);
    column->addWidget(listenAddress_);

    auto* note = new QLabel(tr("关闭窗口后仍会保留系统托盘后台。"), this);
    note->setFont(ViewStyle::caption2());
    note->setWordWrap(true);
    ViewStyle::setForeground(note, secondary);
    column->addWidget(note);

    column->addSpacing(4);
    column->addWidget(ViewStyle::divider(this));
    column->addSpacing(4);

    auto* quit = new QPushButton(SymbolIcon::drawnIcon(QStringLiteral("power"), ViewStyle::red()),
                                 tr("退出程序"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    ButtonStyle::makeBorderlessDestructive(quit);
    quit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(quit);

    connect(quit, &QPushButton::clicked, &viewModel_, &AppViewModel::quitApplication);
    connect(&viewModel_.state(), &ServiceState::changed, this, &ServiceSummaryView::redraw);
    // The listen address shows the host as typed.
    connect(&viewModel_.draft(), &SettingsDraft::changed, this, &ServiceSummaryView::redraw);
    // The signals report later changes only, so the first contents are drawn by hand; the address
    // label is empty until this call.
    redraw();
}

// Serves both signals without asking which one fired: an edit in the draft also repaints the
// status, which merely sets the same values again.
void ServiceSummaryView::redraw()
{
    const ServiceState& state = viewModel_.state();
    dot_->setColor(StatusTint::of(state.toneStatus()));
    // Read once, so that title, explanation and visibility agree. When true, the unreachable title
    // replaces the one for the status and the reason appears; when false, the reason is emptied
    // and hidden.
    const bool unreachable = state.targetUnreachable();
    title_->setText(unreachable ? StatusTexts::unreachableTitle()
                                : StatusPresentation::summaryTitle(state.status()));
    // The sidebar says why in a line of its own, in the failure colour.
    explanation_->setText(unreachable ? StatusTexts::unreachableText(state.snapshot()) : QString());
    explanation_->setVisible(unreachable);
    // Comes from the draft and not from the service state, which is why the constructor listens to
    // both.
    listenAddress_->setText(DisplayTexts::listenAddressText(viewModel_.draft().workingConfig()));
}

} // namespace BrevantApp
