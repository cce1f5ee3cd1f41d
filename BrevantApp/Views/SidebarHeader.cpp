/*
 * Lays out the icon and two lines of text once, in the constructor; nothing here refreshes the
 * texts, fonts or colour afterwards.
 */
#include "BrevantApp/Views/SidebarHeader.h"

#include "BrevantApp/Views/AppIconView.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace BrevantApp {

SidebarHeader::SidebarHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebarHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(new AppIconView(34, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Quorel"), this);
    name->setFont(ViewStyle::headline());
    auto* note = new QLabel(tr("系统托盘后台运行"), this);
    note->setFont(ViewStyle::caption());
    ViewStyle::setForeground(note, ViewStyle::secondary(palette()));
    // Equal stretches above and below keep the two lines vertically centred beside the icon when
    // the row is taller than they are.
    texts->addStretch(1);
    texts->addWidget(name);
    texts->addWidget(note);
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

} // namespace BrevantApp
