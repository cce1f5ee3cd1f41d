#pragma once

#include <QWidget>

namespace BrevantApp {

// The application's icon (AppIconImage) as a widget of a fixed size, in the sidebar header.
class AppIconView : public QWidget {
    Q_OBJECT

public:
    explicit AppIconView(qreal size, QWidget* parent = nullptr);

    qreal iconSize() const { return size_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};

} // namespace BrevantApp
