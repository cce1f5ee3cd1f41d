/*
 * Shows an orange panel with a message and a button for as long as the saved configuration holds
 * the placeholder discovery URL. Every ServiceState change runs redraw, which decides the
 * visibility again. The button only selects the settings section, so clicking it does not dismiss
 * the notice.
 */
#include "BrevantApp/Views/FirstRunNotice.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Views/ButtonStyle.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace BrevantApp {

FirstRunNotice::FirstRunNotice(AppViewModel& viewModel, QWidget* parent)
    : RoundedPanel(parent), viewModel_(viewModel)
{
    setObjectName(QStringLiteral("firstRunNotice"));
    setFill(ViewStyle::withOpacity(ViewStyle::orange(), 0.10));
    setOutline(ViewStyle::withOpacity(ViewStyle::orange(), 0.35), 1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("firstRunMessage"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    message->setText(QCoreApplication::translate(
        "FirstRunNotice",
        "动态地址接口还是示例地址，转发无法启动。请在转发设置中填写发现服务的真实地址并保存。"));
    auto* open = new QPushButton(QCoreApplication::translate("FirstRunNotice", "打开转发设置"), this);
    ButtonStyle::pad(open);
    row->addWidget(message, 1);
    row->addWidget(open, 0, Qt::AlignVCenter);
    connect(open, &QPushButton::clicked, this,
            [this] { viewModel_.setSelectedSection(AppSection::settings); });
    connect(&viewModel_.state(), &ServiceState::changed, this, &FirstRunNotice::redraw);
    // The signal reports later changes only, so the first state is drawn here. Pass a parent:
    // without one, setVisible(true) would open the panel as a window of its own.
    redraw();
}

void FirstRunNotice::redraw()
{
    setVisible(DisplayTexts::hasPlaceholderDiscoveryURL(viewModel_.state().savedConfig()));
}

} // namespace BrevantApp
