/*
 * Stacks a title label above a subtitle label without outer margins, so the surrounding layout
 * decides the spacing; the labels themselves hold the texts that the getters return.
 */
#include "BrevantApp/Views/PageHeader.h"

#include "BrevantApp/Views/ViewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace BrevantApp {

PageHeader::PageHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), subtitle_(new QLabel(subtitle, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    title_->setFont(ViewStyle::largeTitle());
    subtitle_->setFont(ViewStyle::body());
    // A long subtitle breaks into lines instead of forcing the page wider.
    subtitle_->setWordWrap(true);
    ViewStyle::setForeground(subtitle_, ViewStyle::secondary(palette()));
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
}

QString PageHeader::title() const
{
    return title_->text();
}
QString PageHeader::subtitle() const
{
    return subtitle_->text();
}

} // namespace BrevantApp
