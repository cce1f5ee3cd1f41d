#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QPushButton;

namespace BrevantApp {

class AppViewModel;
class StatusBadge;

// The top panel of the status page, in the colour of the service status: the big status
// badge, title, subtitle and route line, and the four service controls.
class StatusHeroPanel : public RoundedPanel {
    Q_OBJECT

public:
    StatusHeroPanel(AppViewModel& viewModel, const QString& targetText, QWidget* parent = nullptr);

    // The status page hands in the target text whenever the resolved target changes.
    void setTargetText(const QString& targetText);
    // While the cached target is in use after a failed lookup, the line that says so; empty
    // hides it.
    void setFallbackText(const QString& text);
    // Whether the four controls stand beside the texts (else in a row below them).
    bool buttonsBeside() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void placeButtons(bool beside);

    AppViewModel& viewModel_;
    QString targetText_;
    StatusBadge* badge_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* route_;
    QWidget* copyRow_;
    QLabel* fallback_;
    QVBoxLayout* outer_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QWidget* buttonBox_ = nullptr;
    QBoxLayout* buttons_ = nullptr;
    int columnWidth_ = 0;
    bool buttonsBeside_ = true;
};

} // namespace BrevantApp
