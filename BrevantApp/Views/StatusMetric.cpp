#include "BrevantApp/Views/StatusMetric.h"

#include "BrevantApp/Views/LineLimitedLabel.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace BrevantApp {

StatusMetric::StatusMetric(const QString& title, const QString& value, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), value_(new LineLimitedLabel(2, this))
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    title_->setFont(ViewStyle::caption());
    ViewStyle::setForeground(title_, ViewStyle::secondary(palette()));
    column->addWidget(title_);
    value_->setAccessibleTitle(title);
    // Two lines whatever the value: the panel keeps its height when a value starts or stops
    // wrapping, so the form below it does not jump between stopped and running.
    value_->setFont(ViewStyle::callout());
    value_->setMinimumTextHeight(2 * QFontMetrics(ViewStyle::monospaced(ViewStyle::callout())).lineSpacing());
    column->addWidget(value_);
    column->addStretch(1);
    setValue(value);
}

QString StatusMetric::title() const
{
    return title_->text();
}
QString StatusMetric::value() const
{
    return value_->text();
}

void StatusMetric::setValue(const QString& value)
{
    value_->setText(value);
    const QFont callout = ViewStyle::callout();
    value_->setFont(ViewStyle::wantsMonospace(value, true) ? ViewStyle::monospaced(callout) : callout);
}

} // namespace BrevantApp
