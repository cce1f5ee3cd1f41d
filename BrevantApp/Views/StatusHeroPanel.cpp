/*
 * Shows the service's state as one coloured panel and passes clicks on its four buttons to the
 * view model. A change of the service state or the settings draft, or a new target text, leads to
 * redraw, which sets colours, badge and texts afresh. The fallback line is separate and changes
 * only through setFallbackText. Width is handled apart from content: resizeEvent compares the
 * panel's width with what the contents need, and placeButtons moves the button box between the
 * inner row and the outer column.
 */
#include "BrevantApp/Views/StatusHeroPanel.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Texts/StatusTexts.h"
#include "BrevantApp/Views/ButtonStyle.h"
#include "BrevantApp/Views/ServiceControlButtons.h"
#include "BrevantApp/Views/StatusBadge.h"
#include "BrevantApp/Views/StatusCopyRow.h"
#include "BrevantApp/Views/StatusTint.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace BrevantApp {

StatusHeroPanel::StatusHeroPanel(AppViewModel& viewModel, const QString& targetText, QWidget* parent)
    : RoundedPanel(parent), viewModel_(viewModel), targetText_(targetText),
      badge_(new StatusBadge(96, 44, 2, this)), title_(new QLabel(this)), subtitle_(new QLabel(this)),
      route_(new QLabel(this)), copyRow_(new StatusCopyRow(viewModel, this)), fallback_(new QLabel(this))
{
    setObjectName(QStringLiteral("statusHero"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(22, 22, 22, 22);
    outer_->setSpacing(16);
    row_ = new QHBoxLayout;
    outer_->addLayout(row_);
    QHBoxLayout* row = row_;
    row->setSpacing(20);
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    title_->setObjectName(QStringLiteral("heroTitle"));
    title_->setFont(ViewStyle::ofSize(40, true));
    subtitle_->setObjectName(QStringLiteral("heroSubtitle"));
    subtitle_->setFont(ViewStyle::title3());
    subtitle_->setWordWrap(true);
    route_->setObjectName(QStringLiteral("heroRoute"));
    route_->setFont(ViewStyle::monospaced(ViewStyle::callout()));
    route_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ViewStyle::setForeground(route_, ViewStyle::secondary(palette()));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addWidget(route_);
    texts->addWidget(copyRow_);
    fallback_->setObjectName(QStringLiteral("heroFallback"));
    fallback_->setFont(ViewStyle::callout());
    fallback_->setWordWrap(true);
    // Without a fixed format QLabel guesses one from the text; plain text shows characters such as
    // < as they are instead of reading them as markup.
    fallback_->setTextFormat(Qt::PlainText);
    ViewStyle::setForeground(fallback_, ViewStyle::orange());
    // Stays hidden until setFallbackText gets a text that is not empty. The layout gives a hidden
    // label no room, so no gap is left under the copy buttons.
    fallback_->hide();
    texts->addWidget(fallback_);
    row->addLayout(texts, 1);
    row->addStretch(0);

    buttonBox_ = new QWidget(this);
    // One box serves as column and as row, because placeButtons only changes this layout's
    // direction. The restart and check pair is a nested layout of its own and stays side by side
    // in both.
    buttons_ = new QBoxLayout(QBoxLayout::TopToBottom, buttonBox_);
    buttons_->setContentsMargins(0, 0, 0, 0);
    QBoxLayout* buttons = buttons_;
    buttons->setSpacing(10);
    auto* start = new QPushButton(tr("启动转发"), buttonBox_);
    auto* stop = new QPushButton(tr("停止转发"), buttonBox_);
    auto* restart = new QPushButton(tr("重启"), buttonBox_);
    auto* check = new QPushButton(tr("检查"), buttonBox_);
    ButtonStyle::makeLarge(start);
    ButtonStyle::makeLarge(stop);
    // Both may carry the prominent look, so both are measured with it.
    ButtonStyle::makeProminent(stop);
    ButtonStyle::makeProminent(start);
    ButtonStyle::pad(restart);
    ButtonStyle::pad(check);
    ButtonStyle::shareWidth({start, stop});
    ButtonStyle::shareWidth({restart, check});
    buttons->addWidget(start, 0, Qt::AlignRight);
    buttons->addWidget(stop, 0, Qt::AlignRight);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    pair->addWidget(restart);
    pair->addWidget(check);
    buttons->addLayout(pair);
    buttons->setAlignment(pair, Qt::AlignRight);
    row->addWidget(buttonBox_);
    // Measured once, while the buttons are stacked, and then kept. In a row the box is wider, so
    // measuring it again in resizeEvent would make the threshold depend on the current placement,
    // and the buttons would return to the side later than they left it.
    columnWidth_ = buttonBox_->sizeHint().width();

    auto* controls = new ServiceControlButtons(viewModel_.state(), this);
    controls->add(ServiceControls::Action::start, start);
    controls->add(ServiceControls::Action::stop, stop);
    controls->add(ServiceControls::Action::restart, restart);
    controls->add(ServiceControls::Action::check, check);

    connect(start, &QPushButton::clicked, &viewModel_, &AppViewModel::startService);
    connect(stop, &QPushButton::clicked, &viewModel_, &AppViewModel::stopService);
    connect(restart, &QPushButton::clicked, &viewModel_, &AppViewModel::restartService);
    connect(check, &QPushButton::clicked, &viewModel_, &AppViewModel::checkNow);
    connect(&viewModel_.state(), &ServiceState::changed, this, &StatusHeroPanel::redraw);
    // The listen address shows the host as typed.
    connect(&viewModel_.draft(), &SettingsDraft::changed, this, &StatusHeroPanel::redraw);
    redraw();
}

void StatusHeroPanel::resizeEvent(QResizeEvent* event)
{
    // Beside the texts while there is room for the badge, the route line and the button
    // column; below them in one row otherwise, so that 启动转发 and 停止转发 stay in sight in a
    // narrow window (a small screen at a large scale) instead of past its right edge.
    const QMargins margins = outer_->contentsMargins();
    // The fixed part is 44 for the margins, 96 for the badge, 2 * 20 for the spacing and 20 more,
    // 200 in all. If the wider of route line and copy row takes 300 and the button column 160, the
    // buttons stand beside the texts from a width of 660 on and below them at 659.
    const int needed = margins.left() + margins.right() + badge_->width() +
                       qMax(route_->sizeHint().width(), copyRow_->sizeHint().width()) + columnWidth_ +
                       2 * row_->spacing() + 20;
    placeButtons(event->size().width() >= needed);
    RoundedPanel::resizeEvent(event);
}

void StatusHeroPanel::placeButtons(bool beside)
{
    // Resize events come in quick succession, so the layouts are touched only when the placement
    // flips. buttonsBeside_ starts as true because the constructor puts the box into row_; flag
    // and layout have to agree.
    if (beside == buttonsBeside_) {
        return;
    }
    buttonsBeside_ = beside;
    if (beside) {
        // The box leaves its old layout before it joins the other one. removeWidget neither
        // deletes nor reparents it, so it remains a child of the panel throughout.
        outer_->removeWidget(buttonBox_);
        buttons_->setDirection(QBoxLayout::TopToBottom);
        row_->addWidget(buttonBox_);
    } else {
        row_->removeWidget(buttonBox_);
        buttons_->setDirection(QBoxLayout::LeftToRight);
        outer_->addWidget(buttonBox_, 0, Qt::AlignLeft);
    }
}

bool StatusHeroPanel::buttonsBeside() const
{
    return buttonsBeside_;
}

void StatusHeroPanel::setTargetText(const QString& targetText)
{
    // Kept in a member because redraw also runs on signals that bring no target text with them.
    targetText_ = targetText;
    redraw();
}

void StatusHeroPanel::setFallbackText(const QString& text)
{
    fallback_->setText(text);
    fallback_->setVisible(!text.isEmpty());
}

void StatusHeroPanel::redraw()
{
    const ServiceState& state = viewModel_.state();
    const auto status = state.status();
    // A forwarder whose target does not answer forwards nothing: drawn as a failure.
    const auto tone = state.toneStatus();
    // Colours and symbol follow tone, while the titles follow status unless the target is
    // unreachable.
    const QColor tint = StatusTint::of(tone);
    setFill(ViewStyle::withOpacity(tint, 0.08));
    setOutline(ViewStyle::withOpacity(tint, 0.24), 1);
    badge_->setStatus(StatusPresentation::bigSymbol(tone), tint);
    if (state.targetUnreachable()) {
        title_->setText(StatusTexts::unreachableTitle());
        subtitle_->setText(
            QCoreApplication::translate("StatusHeroPanel", "%1。本机监听仍在，目标恢复后会自动继续转发。")
                .arg(StatusTexts::unreachableDetail(state.snapshot())));
    } else {
        title_->setText(StatusPresentation::heroTitle(status));
        subtitle_->setText(StatusPresentation::heroSubtitle(status));
    }
    ViewStyle::setForeground(title_, tint);
    // This address follows the draft, so it changes while the user edits. The copy row reads the
    // saved configuration instead, so what it copies can differ from this line until both
    // configurations agree.
    route_->setText(DisplayTexts::listenAddressText(viewModel_.draft().workingConfig()) +
                    QStringLiteral("  ->  ") + targetText_);
}

} // namespace BrevantApp
