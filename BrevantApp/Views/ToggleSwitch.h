#pragma once

#include <QAbstractButton>

namespace BrevantApp {

// An on/off switch: a capsule track, green when on, with a round knob. A checkable button,
// so clicked(bool) tells a user's toggle apart from setChecked by a binding.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {40, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace BrevantApp
