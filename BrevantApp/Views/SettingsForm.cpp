#include "BrevantApp/Views/SettingsForm.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/AutoStartEntry.h"
#include "BrevantApp/HealthMonitor.h"
#include "BrevantApp/SettingsDraft.h"
#include "BrevantApp/SettingsEditor.h"
#include "BrevantApp/Views/IntegerField.h"
#include "BrevantApp/Views/ToggleSwitch.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace BrevantApp {

namespace {

// Sets the text only when it differs, so the draft echoing a keystroke back leaves the
// cursor and selection where the user has them.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text) {
        field->setText(text);
    }
}

// A number field with its unit after it, and room for a note on what the service makes of
// the value; the field keeps the row's width, the unit and the note their own.
QWidget* withUnit(QWidget* parent, QLineEdit* field, const QString& unit, QLabel* note = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // A number needs a few digits, not the whole row: the fields line up with one another
    // and their units sit right after them.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    layout->addWidget(field);
    auto* unitLabel = new QLabel(unit, row);
    unitLabel->setObjectName(field->objectName() + QStringLiteral("Unit"));
    layout->addWidget(unitLabel);
    if (note) {
        note->setParent(row);
        note->setFont(ViewStyle::callout());
        ViewStyle::setForeground(note, ViewStyle::secondary(parent->palette()));
        layout->addWidget(note);
    }
    layout->addStretch(1);
    return row;
}

} // namespace

SettingsForm::SettingsForm(AppViewModel& viewModel, QWidget* parent)
    : RoundedPanel(parent), viewModel_(viewModel), listenHost_(new QLineEdit(this)),
      listenPort_(new QLineEdit(this)), discoveryURL_(new QLineEdit(this)),
      checkInterval_(new IntegerField(
          [&draft = viewModel.draft()] { return draft.checkIntervalSeconds(); },
          [&draft = viewModel.draft()](std::int64_t value) { draft.setCheckIntervalSeconds(value); }, this)),
      failureThreshold_(new IntegerField(
          [&draft = viewModel.draft()] { return draft.failureThreshold(); },
          [&draft = viewModel.draft()](std::int64_t value) { draft.setFailureThreshold(value); }, this)),
      logRetention_(new IntegerField(
          [&draft = viewModel.draft()] { return draft.logRetentionDays(); },
          [&draft = viewModel.draft()](std::int64_t value) { draft.setLogRetentionDays(value); }, this)),
      autoStart_(new ToggleSwitch(this)), desktopNotifications_(new ToggleSwitch(this)),
      autoStartStatus_(new QLabel(this)), checkIntervalNote_(new QLabel(this))
{
    setObjectName(QStringLiteral("settingsForm"));
    setFill(ViewStyle::regularMaterial(palette()));
    setOutline(ViewStyle::separator(palette()), 1);

    listenHost_->setObjectName(QStringLiteral("listenHostField"));
    listenPort_->setObjectName(QStringLiteral("listenPortField"));
    discoveryURL_->setObjectName(QStringLiteral("discoveryURLField"));
    checkInterval_->setObjectName(QStringLiteral("checkIntervalField"));
    failureThreshold_->setObjectName(QStringLiteral("failureThresholdField"));
    logRetention_->setObjectName(QStringLiteral("logRetentionField"));
    autoStart_->setObjectName(QStringLiteral("autoStartSwitch"));
    desktopNotifications_->setObjectName(QStringLiteral("desktopNotificationsSwitch"));
    autoStartStatus_->setObjectName(QStringLiteral("autoStartStatus"));
    checkIntervalNote_->setObjectName(QStringLiteral("checkIntervalNote"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(18, 14, 18, 14);
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("本地监听地址"), listenHost_);
    form->addRow(QStringLiteral("本地监听端口"), listenPort_);
    form->addRow(QStringLiteral("动态地址接口"), discoveryURL_);
    form->addRow(QStringLiteral("检查间隔"),
                 withUnit(this, checkInterval_, QStringLiteral("秒"), checkIntervalNote_));
    form->addRow(QStringLiteral("失败阈值"), withUnit(this, failureThreshold_, QStringLiteral("次")));
    form->addRow(QStringLiteral("日志保留天数"), withUnit(this, logRetention_, QStringLiteral("天")));
    form->addRow(QStringLiteral("开机启动"), autoStart_);
    // Down the form; the number fields moved into their unit rows after the switch was made.
    QWidget* previous = listenHost_;
    for (QWidget* next :
         std::initializer_list<QWidget*>{listenPort_, discoveryURL_, checkInterval_, failureThreshold_,
                                         logRetention_, autoStart_, desktopNotifications_}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    // Named for screen readers; the number fields sit in unit rows, where their form
    // labels no longer find them as buddies.
    const std::pair<QWidget*, QString> names[] = {{listenHost_, QStringLiteral("本地监听地址")},
                                                  {listenPort_, QStringLiteral("本地监听端口")},
                                                  {discoveryURL_, QStringLiteral("动态地址接口")},
                                                  {checkInterval_, QStringLiteral("检查间隔（秒）")},
                                                  {failureThreshold_, QStringLiteral("失败阈值（次）")},
                                                  {logRetention_, QStringLiteral("日志保留天数（天）")},
                                                  {autoStart_, QStringLiteral("开机启动")},
                                                  {desktopNotifications_, QStringLiteral("桌面通知")}};
    for (const auto& [field, name] : names) {
        field->setAccessibleName(name);
    }
    autoStartStatus_->setFont(ViewStyle::caption());
    autoStartStatus_->setWordWrap(true);
    ViewStyle::setForeground(autoStartStatus_, ViewStyle::secondary(palette()));
    form->addRow(autoStartStatus_);
    // Saved with the other settings, unlike start at login, which changes the entry at once.
    form->addRow(QStringLiteral("桌面通知"), desktopNotifications_);

    SettingsDraft& draft = viewModel_.draft();
    SettingsEditor& settings = viewModel_.settings();
    connect(listenHost_, &QLineEdit::textEdited, &draft, &SettingsDraft::setListenHost);
    connect(listenPort_, &QLineEdit::textEdited, &draft, &SettingsDraft::setListenPortText);
    connect(discoveryURL_, &QLineEdit::textEdited, &draft, &SettingsDraft::setDiscoveryURLText);
    connect(discoveryURL_, &QLineEdit::returnPressed, &settings, &SettingsEditor::save);
    connect(autoStart_, &ToggleSwitch::clicked, this, [this](bool wanted) {
        viewModel_.settings().setAutoStartPreference(wanted);
        // The entry's real state, also when it could not be changed.
        redrawAutoStart();
    });
    connect(desktopNotifications_, &ToggleSwitch::clicked, &draft, &SettingsDraft::setDesktopNotifications);
    connect(&draft, &SettingsDraft::changed, this, &SettingsForm::redrawDraft);
    connect(&viewModel_.autoStart(), &AutoStartEntry::changed, this, &SettingsForm::redrawAutoStart);
    redrawDraft();
    redrawAutoStart();
}

void SettingsForm::redrawDraft()
{
    const SettingsDraft& draft = viewModel_.draft();
    showText(listenHost_, draft.listenHost());
    showText(listenPort_, draft.listenPortText());
    showText(discoveryURL_, draft.discoveryURLText());
    checkInterval_->refresh();
    failureThreshold_->refresh();
    logRetention_->refresh();
    desktopNotifications_->setChecked(draft.desktopNotifications());
    // The health monitor paces a shorter interval at its minimum; say so beside the value.
    const std::int64_t minimum = HealthMonitor::minimumIntervalSeconds;
    checkIntervalNote_->setText(
        draft.checkIntervalSeconds() < minimum ? QStringLiteral("最短 %1 秒").arg(minimum) : QString());
}

void SettingsForm::redrawAutoStart()
{
    autoStart_->setChecked(viewModel_.autoStart().isEnabled());
    autoStartStatus_->setText(viewModel_.autoStart().statusText());
}

} // namespace BrevantApp
