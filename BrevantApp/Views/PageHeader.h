#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace BrevantApp {

// The heading at the top of every page: a large bold title and, 4 points below, a
// subtitle in the secondary colour, both at the leading edge.
class PageHeader : public QWidget {
    Q_OBJECT

public:
    PageHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;

private:
    QLabel* title_;
    QLabel* subtitle_;
};

} // namespace BrevantApp
