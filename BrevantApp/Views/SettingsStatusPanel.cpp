/*
 * Lays out the status panel once and then refreshes it in two halves. redrawStatus() sets the
 * colours, badge and descriptive texts from the service state alone, while redrawFacts() fills in
 * the listen address, the check result and the four metrics, and also needs the settings draft. A
 * service state change runs both halves, a draft change only the second. Button clicks go to the
 * view model, and their effect comes back to the panel through the state's change signal.
 */
#include "BrevantApp/Views/SettingsStatusPanel.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Texts/StatusTexts.h"
#include "BrevantApp/Views/ButtonStyle.h"
#include "BrevantApp/Views/CapsuleBadge.h"
#include "BrevantApp/Views/ServiceControlButtons.h"
#include "BrevantApp/Views/StatusBadge.h"
#include "BrevantApp/Views/StatusMetric.h"
#include "BrevantApp/Views/StatusTint.h"
#include "BrevantApp/Views/TileRow.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace BrevantApp {

SettingsStatusPanel::SettingsStatusPanel(AppViewModel& viewModel, QWidget* parent)
    : RoundedPanel(parent), viewModel_(viewModel), badge_(new StatusBadge(58, 26, 0, this)),
      title_(new QLabel(this)), capsule_(new CapsuleBadge(this)), description_(new QLabel(this)),
      listenAddress_(new QLabel(this)), checkResult_(new QLabel(this))
{
    setObjectName(QStringLiteral("settingsStatusPanel"));
    setFill(ViewStyle::regularMaterial(palette()));
    const QColor secondary = ViewStyle::secondary(palette());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(badge_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QFont titleFont = ViewStyle::title2();
    titleFont.setBold(true);
    title_->setObjectName(QStringLiteral("settingsStatusTitle"));
    title_->setFont(titleFont);
    titleRow->addWidget(title_);
    titleRow->addWidget(capsule_, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the capsule stays right beside the title.
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    description_->setObjectName(QStringLiteral("settingsStatusDescription"));
    description_->setFont(ViewStyle::body());
    description_->setWordWrap(true);
    ViewStyle::setForeground(description_, secondary);
    texts->addWidget(description_);
    listenAddress_->setObjectName(QStringLiteral("settingsListenAddress"));
    listenAddress_->setFont(ViewStyle::monospaced(ViewStyle::callout()));
    ViewStyle::setForeground(listenAddress_, secondary);
    texts->addWidget(listenAddress_);
    checkResult_->setObjectName(QStringLiteral("settingsCheckResult"));
    checkResult_->setFont(ViewStyle::callout());
    checkResult_->setWordWrap(true);
    // Without this QLabel guesses the format, and a target or fallback text that looks like markup
    // would be rendered instead of shown literally.
    checkResult_->setTextFormat(Qt::PlainText);
    checkResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(checkResult_);
    // The stretch hands the texts all width that the badge and the buttons leave over, which the
    // word-wrapped labels need.
    top->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    auto* check = new QPushButton(tr("检查动态端口"), this);
    auto* start = new QPushButton(tr("启动"), this);
    auto* stop = new QPushButton(tr("停止"), this);
    ButtonStyle::makeProminent(stop);
    ButtonStyle::makeProminent(start);
    ButtonStyle::pad(check);
    ButtonStyle::shareWidth({start, stop});
    buttons->addWidget(check, 0, Qt::AlignRight);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    pair->addWidget(start);
    pair->addWidget(stop);
    buttons->addLayout(pair);
    // addLayout() takes no alignment, unlike addWidget() above, so it is set afterwards;
    // setAlignment() finds the pair only once it has been added.
    buttons->setAlignment(pair, Qt::AlignRight);
    buttons->addStretch(1);
    top->addLayout(buttons);
    column->addLayout(top);

    column->addWidget(ViewStyle::divider(this));

    auto* facts = new TileRow(18, this);
    // The order is a contract: redrawFacts() writes by position, 0 for the process, 1 for its PID,
    // 2 for the last check and 3 for the last error, and metric() hands out the same positions.
    // Reordering here means changing those too.
    metrics_ = {new StatusMetric(tr("转发进程"), {}, this), new StatusMetric(tr("进程 PID"), {}, this),
                new StatusMetric(tr("上次检查"), {}, this), new StatusMetric(tr("最近错误"), {}, this)};
    for (StatusMetric* metric : metrics_) {
        facts->addItem(metric);
    }
    facts->setMinimumItemWidth(ViewStyle::narrowestValueWidth());
    column->addWidget(facts);

    // Parented to the panel, so it lives as long as the buttons it is given. What a click does is
    // connected separately below.
    auto* controls = new ServiceControlButtons(viewModel_.state(), this);
    controls->add(ServiceControls::Action::check, check);
    controls->add(ServiceControls::Action::start, start);
    controls->add(ServiceControls::Action::stop, stop);

    connect(check, &QPushButton::clicked, &viewModel_, &AppViewModel::checkNow);
    connect(start, &QPushButton::clicked, &viewModel_, &AppViewModel::startService);
    connect(stop, &QPushButton::clicked, &viewModel_, &AppViewModel::stopService);
    // Passing this as the context ends the connection with the panel, so the lambda cannot run on
    // a destroyed one.
    connect(&viewModel_.state(), &ServiceState::changed, this, [this] {
        redrawStatus();
        redrawFacts();
    });
    // The listen address shows the host as typed.
    connect(&viewModel_.draft(), &SettingsDraft::changed, this, &SettingsStatusPanel::redrawFacts);
    // Nothing has been signalled yet, so both halves are drawn once to fill the empty labels and
    // metrics.
    redrawStatus();
    redrawFacts();
}

// Applies one tint to the outline, badge, title and capsule, then picks the wording. An
// unreachable target takes precedence over the plain status.
void SettingsStatusPanel::redrawStatus()
{
    const ServiceState& state = viewModel_.state();
    const auto status = state.status();
    const QColor tint = StatusTint::of(state.toneStatus());
    setOutline(ViewStyle::withOpacity(tint, 0.22), 1);
    badge_->setStatus(StatusPresentation::bigSymbol(state.toneStatus()), tint);
    ViewStyle::setForeground(title_, tint);
    if (state.targetUnreachable()) {
        title_->setText(StatusTexts::unreachableTitle());
        capsule_->setContent(StatusTexts::unreachableTitle(), tint);
        description_->setText(StatusTexts::unreachableText(state.snapshot()));
        // Leaves early so the status wording below does not overwrite the unreachable texts. The
        // tint and badge are already set by then, for both cases.
        return;
    }
    title_->setText(StatusPresentation::summaryTitle(status));
    capsule_->setContent(StatusPresentation::badgeTitle(status), tint);
    description_->setText(StatusPresentation::settingsDescription(status));
}

void SettingsStatusPanel::redrawFacts()
{
    const ServiceState& state = viewModel_.state();
    listenAddress_->setText(DisplayTexts::listenAddressText(viewModel_.draft().workingConfig()));
    // The text is worked out against the time of this call. No timer runs here, so any part that
    // depends on the time moves on only with the next redraw.
    const QString fallback = StatusTexts::fallbackText(state.snapshot(), std::chrono::system_clock::now());
    // An empty fallback text means there is none to report: the line then names the current target
    // in the secondary colour. Otherwise the fallback text replaces it in orange. Text and colour
    // test the same condition and have to change together.
    checkResult_->setText(fallback.isEmpty()
                              ? tr("当前目标：%1").arg(DisplayTexts::targetText(state.currentTarget()))
                              : fallback);
    ViewStyle::setForeground(checkResult_,
                             fallback.isEmpty() ? ViewStyle::secondary(palette()) : ViewStyle::orange());
    // The indexes follow the order in which the constructor fills the array.
    metrics_[0]->setValue(DisplayTexts::runtimeDisplayText(state.socatRuntimeText()));
    metrics_[1]->setValue(state.processIdentifierText());
    metrics_[2]->setValue(state.lastCheckText());
    metrics_[3]->setValue(state.lastErrorText());
}

} // namespace BrevantApp
