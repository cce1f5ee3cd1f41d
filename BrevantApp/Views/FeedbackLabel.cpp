/*
 * Mirrors the settings editor's feedback as a symbol beside at most two lines of text. The
 * constructor connects feedbackChanged to redraw and calls it once for the starting state; redraw
 * then reads the error flag and the text afresh from the view model, and keeps only the symbol's
 * name.
 */
#include "BrevantApp/Views/FeedbackLabel.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Icons/SymbolIcon.h"
#include "BrevantApp/Settings/SettingsEditor.h"
#include "BrevantApp/Views/LineLimitedLabel.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace BrevantApp {

FeedbackLabel::FeedbackLabel(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), icon_(new QLabel(this)), text_(new LineLimitedLabel(2, this))
{
    setObjectName(QStringLiteral("settingsFeedback"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    text_->setFont(ViewStyle::callout());
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    connect(&viewModel_.settings(), &SettingsEditor::feedbackChanged, this, &FeedbackLabel::redraw);
    redraw();
}

QString FeedbackLabel::text() const
{
    return text_->text();
}

// Read from the palette entry that LineLimitedLabel paints with, so there is no second copy to
// keep in step.
QColor FeedbackLabel::color() const
{
    return text_->palette().color(QPalette::WindowText);
}

void FeedbackLabel::redraw()
{
    const bool isError = viewModel_.settings().feedbackIsError();
    symbol_ =
        isError ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill");
    const QColor color = isError ? ViewStyle::red() : ViewStyle::secondary(palette());
    // The symbol is sized to one callout line, so that, aligned to the top, it stays beside the
    // first line when the text wraps to two.
    const int size = QFontMetrics(ViewStyle::callout()).height();
    icon_->setPixmap(SymbolIcon::drawnIcon(symbol_, color).pixmap(size, size));
    ViewStyle::setForeground(text_, color);
    // The colour and the symbol say "error" to the eye; the name says it to the ear.
    text_->setAccessibleTitle(isError ? tr("错误") : tr("设置反馈"));
    text_->setText(viewModel_.settings().feedbackText());
}

} // namespace BrevantApp
