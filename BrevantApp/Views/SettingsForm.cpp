#include "BrevantApp/Views/SettingsForm.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/HealthMonitor.h"
#include "BrevantApp/Settings/AutoStartEntry.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Settings/SettingsEditor.h"
#include "BrevantApp/Texts/InterfaceLanguage.h"
#include "BrevantApp/Views/IntegerField.h"
#include "BrevantApp/Views/ToggleSwitch.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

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

// A note in the dimmed small print, after what it is about.
void addNote(QWidget* parent, QHBoxLayout* layout, QLabel* note)
{
    note->setParent(layout->parentWidget());
    note->setFont(ViewStyle::callout());
    ViewStyle::setForeground(note, ViewStyle::secondary(parent->palette()));
    layout->addWidget(note);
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
        addNote(parent, layout, note);
    }
    layout->addStretch(1);
    return row;
}

// A control at its own width with a note after it.
QWidget* withControl(QWidget* parent, QWidget* control, QLabel* note)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(control);
    addNote(parent, layout, note);
    layout->addStretch(1);
    return row;
}

} // namespace

SettingsForm::SettingsForm(AppViewModel& viewModel, QWidget* parent)
    : RoundedPanel(parent), viewModel_(viewModel), listenHost_(new QLineEdit(this)),
      listenPort_(new QLineEdit(this)), discoveryURL_(new QLineEdit(this)),
      listenPortMessage_(new QLabel(this)), discoveryURLMessage_(new QLabel(this)),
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
      language_(new QComboBox(this)), autoStartStatus_(new QLabel(this)), checkIntervalNote_(new QLabel(this))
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
    language_->setObjectName(QStringLiteral("languageBox"));
    autoStartStatus_->setObjectName(QStringLiteral("autoStartStatus"));
    checkIntervalNote_->setObjectName(QStringLiteral("checkIntervalNote"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(18, 14, 18, 14);
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("本地监听地址"), listenHost_);
    form->addRow(tr("本地监听端口"), listenPort_);
    form->addRow(QString(), listenPortMessage_);
    form->addRow(tr("动态地址接口"), discoveryURL_);
    form->addRow(QString(), discoveryURLMessage_);
    form_ = form;
    for (QLabel* message : {listenPortMessage_, discoveryURLMessage_}) {
        message->setFont(ViewStyle::callout());
        message->setWordWrap(true);
        ViewStyle::setForeground(message, ViewStyle::red());
        form->setRowVisible(message, false);
    }
    listenPortMessage_->setObjectName(QStringLiteral("listenPortMessage"));
    discoveryURLMessage_->setObjectName(QStringLiteral("discoveryURLMessage"));
    // A port is digits, with the plus sign and surrounding spaces a paste may bring.
    listenPort_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*\\+?[0-9]*\\s*")), listenPort_));
    form->addRow(tr("检查间隔"), withUnit(this, checkInterval_, tr("秒"), checkIntervalNote_));
    form->addRow(tr("失败阈值"), withUnit(this, failureThreshold_, tr("次")));
    form->addRow(tr("日志保留天数"), withUnit(this, logRetention_, tr("天")));
    form->addRow(tr("开机启动"), autoStart_);
    // Down the form; the number fields moved into their unit rows after the switch was made.
    QWidget* previous = listenHost_;
    for (QWidget* next :
         std::initializer_list<QWidget*>{listenPort_, discoveryURL_, checkInterval_, failureThreshold_,
                                         logRetention_, autoStart_, desktopNotifications_, language_}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    // Named for screen readers; the number fields sit in unit rows, where their form
    // labels no longer find them as buddies.
    const std::pair<QWidget*, QString> names[] = {{listenHost_, tr("本地监听地址")},
                                                  {listenPort_, tr("本地监听端口")},
                                                  {discoveryURL_, tr("动态地址接口")},
                                                  {checkInterval_, tr("检查间隔（秒）")},
                                                  {failureThreshold_, tr("失败阈值（次）")},
                                                  {logRetention_, tr("日志保留天数（天）")},
                                                  {autoStart_, tr("开机启动")},
                                                  {desktopNotifications_, tr("桌面通知")},
                                                  {language_, tr("界面语言")}};
    for (const auto& [field, name] : names) {
        field->setAccessibleName(name);
    }
    autoStartStatus_->setFont(ViewStyle::caption());
    autoStartStatus_->setWordWrap(true);
    ViewStyle::setForeground(autoStartStatus_, ViewStyle::secondary(palette()));
    form->addRow(autoStartStatus_);
    // Saved with the other settings, unlike start at login, which changes the entry at once.
    form->addRow(tr("桌面通知"), desktopNotifications_);
    // Language names in their own language, so a user who cannot read the current one still
    // finds theirs.
    language_->addItem(tr("跟随系统"), QString());
    language_->addItem(InterfaceLanguage::nativeName(InterfaceLanguage::chinese), InterfaceLanguage::chinese);
    for (const QString& code : InterfaceLanguage::translations()) {
        language_->addItem(InterfaceLanguage::nativeName(code), code);
    }
    language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The window is built in one language; a new one shows from the next start.
    auto* languageNote = new QLabel(tr("重新启动 Quorel 后生效"), this);
    languageNote->setObjectName(QStringLiteral("languageNote"));
    form->addRow(tr("界面语言"), withControl(this, language_, languageNote));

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
    connect(language_, &QComboBox::activated, this,
            [this](int index) { viewModel_.draft().setLanguage(language_->itemData(index).toString()); });
    connect(&draft, &SettingsDraft::changed, this, &SettingsForm::redrawDraft);
    connect(&viewModel_.autoStart(), &AutoStartEntry::changed, this, &SettingsForm::redrawAutoStart);
    connect(&settings, &SettingsEditor::feedbackChanged, this, &SettingsForm::redrawProblems);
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
    redrawLanguage();
    // The health monitor paces a shorter interval at its minimum; say so beside the value.
    const std::int64_t minimum = HealthMonitor::minimumIntervalSeconds;
    checkIntervalNote_->setText(draft.checkIntervalSeconds() < minimum ? tr("最短 %1 秒").arg(minimum)
                                                                       : QString());
}

void SettingsForm::redrawProblems()
{
    const QList<SettingsDraft::Problem> problems = viewModel_.settings().fieldProblems();
    const std::pair<SettingsDraft::Problem, std::pair<QLineEdit*, QLabel*>> fields[] = {
        {SettingsDraft::Problem::listenPort, {listenPort_, listenPortMessage_}},
        {SettingsDraft::Problem::discoveryURL, {discoveryURL_, discoveryURLMessage_}}};
    for (const auto& [problem, widgets] : fields) {
        const auto& [field, message] = widgets;
        const bool wrong = problems.contains(problem);
        message->setText(wrong ? SettingsEditor::fieldMessage(problem) : QString());
        form_->setRowVisible(message, wrong);
        field->setStyleSheet(wrong ? QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 3px;"
                                                    " padding: 3px; }")
                                         .arg(ViewStyle::red().name())
                                   : QString());
        // Screen readers hear why, not only that something is red.
        field->setAccessibleDescription(message->text());
    }
}

void SettingsForm::redrawLanguage()
{
    // A code this build has no translation for follows the desktop, and shows so; it stays
    // in the file until the user picks another.
    const int index = language_->findData(viewModel_.draft().language());
    language_->setCurrentIndex(index >= 0 ? index : 0);
}

void SettingsForm::redrawAutoStart()
{
    autoStart_->setChecked(viewModel_.autoStart().isEnabled());
    autoStartStatus_->setText(viewModel_.autoStart().statusText());
}

} // namespace BrevantApp
