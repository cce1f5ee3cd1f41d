/*
 * Shows one captioned value in a rounded box. Symbol, title and colours are set at construction,
 * and setValue replaces the value later. The constructor sends the first value through setValue
 * too, so the font is chosen in one place.
 */
#include "BrevantApp/Views/StatusTile.h"

#include "BrevantApp/Icons/SymbolIcon.h"
#include "BrevantApp/Views/LineLimitedLabel.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace BrevantApp {

StatusTile::StatusTile(const QString& title, const QString& value, const QString& systemImage,
                       QWidget* parent)
    : RoundedPanel(parent), title_(new QLabel(title, this)), value_(new LineLimitedLabel(2, this))
{
    setFill(ViewStyle::thinMaterial(palette()));
    // Every tile takes the same share of the row, whatever its value's length.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    // StatusQuickGrid adds 2 * 14 to its minimum item width for these side margins, so both have
    // to change together.
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    const QColor secondary = ViewStyle::secondary(palette());
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* symbol = new QLabel(this);
    // The symbol is a square as high as a caption line, so it scales with that font: a height of
    // 16 gives 16 by 16.
    const int symbolSize = QFontMetrics(ViewStyle::caption()).height();
    symbol->setPixmap(SymbolIcon::icon(systemImage, secondary).pixmap(symbolSize, symbolSize));
    title_->setFont(ViewStyle::caption());
    ViewStyle::setForeground(title_, secondary);
    heading->addWidget(symbol);
    heading->addWidget(title_);
    heading->addStretch(1);
    column->addLayout(heading);

    value_->setFont(ViewStyle::callout());
    value_->setMinimumTextHeight(34);
    value_->setAccessibleTitle(title);
    column->addWidget(value_, 0, Qt::AlignTop);
    column->addStretch(1);
    setValue(value);
}

QString StatusTile::title() const
{
    return title_->text();
}
QString StatusTile::value() const
{
    return value_->text();
}

void StatusTile::setValue(const QString& value)
{
    value_->setText(value);
    // The font is picked again for each value, since a tile may change from an address to plain
    // words and back.
    const QFont callout = ViewStyle::callout();
    value_->setFont(ViewStyle::wantsMonospace(value, true) ? ViewStyle::monospaced(callout) : callout);
}

} // namespace BrevantApp
