#include "BrevantApp/Views/SettingsPage.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Settings/SettingsEditor.h"
#include "BrevantApp/Views/ButtonStyle.h"
#include "BrevantApp/Views/FeedbackLabel.h"
#include "BrevantApp/Views/FittingScrollArea.h"
#include "BrevantApp/Views/IntegerField.h"
#include "BrevantApp/Views/PageHeader.h"
#include "BrevantApp/Views/SettingsForm.h"
#include "BrevantApp/Views/SettingsStatusPanel.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace BrevantApp {

SettingsPage::SettingsPage(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), statusPanel_(new SettingsStatusPanel(viewModel, this)),
      form_(new SettingsForm(viewModel, this)), feedback_(new FeedbackLabel(viewModel, this))
{
    setObjectName(QStringLiteral("settingsPage"));
    // The header, the panel and the form scroll when the window is too low for them; the
    // save controls stay below them in sight, so saving never needs scrolling.
    auto* content = new QWidget(this);
    auto* fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(ViewStyle::pageSpacing);
    auto* header =
        new PageHeader(tr("转发设置"), tr("配置监听端口、动态地址接口、检查间隔和运行策略。"), content);
    fields->addWidget(header);
    fields->addWidget(statusPanel_);
    fields->addWidget(form_);
    // Created after the panels, but read first: screen readers follow the child order.
    header->lower();
    auto* scroll = new FittingScrollArea(content, this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->lower();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ViewStyle::pageSpacing);
    column->addWidget(scroll);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    auto* reset = new QPushButton(tr("恢复默认"), this);
    auto* save = new QPushButton(tr("保存设置"), this);
    ButtonStyle::makeProminent(save);
    ButtonStyle::pad(reset);
    ButtonStyle::shareWidth({reset, save});
    controls->addWidget(reset);
    controls->addWidget(save);
    controls->addSpacing(4);
    controls->addWidget(feedback_, 1, Qt::AlignVCenter);
    column->addLayout(controls);
    column->addStretch(1);

    connect(reset, &QPushButton::clicked, &viewModel.settings(), &SettingsEditor::reset);
    connect(save, &QPushButton::clicked, &viewModel.settings(), &SettingsEditor::save);
}

void SettingsPage::save()
{
    // The button takes the focus when clicked, which commits a number field; a shortcut
    // does not, so the field is committed here.
    if (auto* field = qobject_cast<IntegerField*>(QApplication::focusWidget())) {
        field->commit();
    }
    viewModel_.settings().save();
}

} // namespace BrevantApp
