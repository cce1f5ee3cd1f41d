#pragma once

#include <QWidget>

class QLabel;

namespace BrevantApp {

class AppViewModel;
class LineLimitedLabel;

// The line beside the save button: a check mark and grey text after a normal outcome, the
// warning triangle and red text after an error. Always there; with no text only the symbol.
class FeedbackLabel : public QWidget {
    Q_OBJECT

public:
    explicit FeedbackLabel(AppViewModel& viewModel, QWidget* parent = nullptr);

    QString text() const;
    QString symbol() const { return symbol_; }
    QColor color() const;

private:
    void redraw();

    AppViewModel& viewModel_;
    QString symbol_;
    QLabel* icon_;
    LineLimitedLabel* text_;
};

} // namespace BrevantApp
