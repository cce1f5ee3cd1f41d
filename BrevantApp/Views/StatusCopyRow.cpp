/*
 * Builds three flat buttons that each hand a text to the view model's copyText. A button keeps a
 * small function that makes its text, so the text is built at the click, from the state of that
 * moment. ServiceState::changed drives only redraw, which brings the target button's enabled state
 * and the tool tips up to date.
 */
#include "BrevantApp/Views/StatusCopyRow.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Views/ButtonStyle.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace BrevantApp {

StatusCopyRow::StatusCopyRow(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), target_(nullptr), command_(nullptr)
{
    setObjectName(QStringLiteral("statusCopyRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const QColor symbolColor = ViewStyle::secondary(palette());
    // This helper captures by reference because it is used only inside the constructor. The click
    // handler takes copied by value, since it runs after the constructor's locals are gone.
    const auto add = [&](const QString& label, auto copied) {
        auto* button = new QPushButton(label, this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        ButtonStyle::setSymbol(button, QStringLiteral("doc.on.doc"), symbolColor);
        connect(button, &QPushButton::clicked, this, [this, copied] { viewModel_.copyText(copied()); });
        row->addWidget(button);
        return button;
    };
    add(QCoreApplication::translate("StatusCopyRow", "复制地址"),
        [this] { return DisplayTexts::listenAddressText(viewModel_.state().savedConfig()); });
    target_ = add(QCoreApplication::translate("StatusCopyRow", "复制目标"),
                  [this] { return DisplayTexts::targetText(viewModel_.state().currentTarget()); });
    command_ = add(QCoreApplication::translate("StatusCopyRow", "复制发现命令"),
                   [this] { return DisplayTexts::initiatorCommand(viewModel_.state().savedConfig()); });
    row->addStretch(1);
    connect(&viewModel_.state(), &ServiceState::changed, this, &StatusCopyRow::redraw);
    // Sets the enabled state and tool tips before any signal arrives. It has to follow the
    // assignments of target_ and command_, which redraw uses without a null check.
    redraw();
}

void StatusCopyRow::redraw()
{
    const bool known = viewModel_.state().currentTarget().has_value();
    target_->setEnabled(known);
    target_->setToolTip(
        known ? QString() : QCoreApplication::translate("StatusCopyRow", "尚未解析目标，没有可复制的地址"));
    // What will be copied, in full: the command is longer than its button.
    command_->setToolTip(DisplayTexts::initiatorCommand(viewModel_.state().savedConfig()));
}

} // namespace BrevantApp
