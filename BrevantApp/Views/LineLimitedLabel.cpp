#include "BrevantApp/Views/LineLimitedLabel.h"

#include "BrevantApp/Views/ValueTextAccessible.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QAccessible>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace BrevantApp {

namespace {

// Punctuation after which a phrase may end: the full-width marks of Chinese text, and the
// ASCII comma and semicolon when a space follows (handled as a space break).
bool endsPhrase(QChar c)
{
    static const QString marks = QStringLiteral("，。；：、！？）」』】");
    return marks.contains(c);
}

// The text cut into pieces that may each start a line: every piece ends after a run of
// spaces or after a phrase-ending mark.
QStringList breakablePieces(const QString& text)
{
    QStringList pieces;
    QString piece;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text.at(index);
        piece += c.isSpace() ? QChar(QLatin1Char(' ')) : c;
        const bool nextIsSpace = index + 1 < text.size() && text.at(index + 1).isSpace();
        if ((c.isSpace() && !nextIsSpace) || endsPhrase(c)) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty()) {
        pieces << piece;
    }
    return pieces;
}

bool isIdeograph(QChar c)
{
    return c.script() == QChar::Script_Han;
}

// A piece of Chinese prose too long for any line, cut between its ideographs; runs of
// letters and digits in it (an address, a port, a pid) stay whole.
QStringList splitBetweenIdeographs(const QString& piece)
{
    QStringList parts;
    QString part;
    for (qsizetype index = 0; index < piece.size(); ++index) {
        const QChar c = piece.at(index);
        if (!part.isEmpty() && (isIdeograph(c) || isIdeograph(part.back()))) {
            parts << part;
            part.clear();
        }
        part += c;
    }
    if (!part.isEmpty()) {
        parts << part;
    }
    return parts;
}

} // namespace

LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(maxLines)
{
    ValueTextAccessible::install();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text)
{
    if (text_ == text) {
        return;
    }
    const QString before = text_;
    text_ = text;
    forgetLayout();
    updateAccessibleName();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, text_);
        QAccessible::updateAccessibility(&changed);
    }
    updateGeometry();
    update();
}

void LineLimitedLabel::setAccessibleTitle(const QString& title)
{
    title_ = title;
    updateAccessibleName();
}

void LineLimitedLabel::updateAccessibleName()
{
    if (title_.isEmpty()) {
        setAccessibleName(text_);
    } else {
        setAccessibleName(
            text_.isEmpty() ? title_ : tr("%1：%2", "a title and its value, read as one").arg(title_, text_));
    }
}

void LineLimitedLabel::setMinimumTextHeight(int height)
{
    minimumTextHeight_ = height;
    updateGeometry();
}

void LineLimitedLabel::forgetLayout()
{
    laidOut_.reset();
    lineHeight_.reset();
}

QStringList LineLimitedLabel::layoutLines(int width) const
{
    if (!laidOut_ || laidOut_->first != width) {
        laidOut_.emplace(width, wrappedLines(width));
    }
    return laidOut_->second;
}

QStringList LineLimitedLabel::wrappedLines(int width) const
{
    QStringList lines;
    if (text_.isEmpty() || width <= 0) {
        return lines;
    }
    const QFontMetricsF metrics(font());
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line.trimmed()) <= width; };
    const auto finish = [&](const QString& line) {
        const QString trimmed = line.trimmed();
        return fits(trimmed) ? trimmed : metrics.elidedText(trimmed, Qt::ElideRight, width);
    };
    QStringList pieces = breakablePieces(text_);
    QString line;
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        if (!fits(pieces.at(index)) &&
            std::any_of(pieces.at(index).begin(), pieces.at(index).end(), isIdeograph)) {
            // Wider than a whole line: wrapped like prose rather than elided.
            const QStringList parts = splitBetweenIdeographs(pieces.takeAt(index));
            for (qsizetype part = parts.size() - 1; part >= 0; --part) {
                pieces.insert(index, parts.at(part));
            }
        }
        if (lines.size() == maxLines_ - 1) {
            // The last allowed line takes all the rest, elided.
            lines << finish(line + pieces.mid(index).join(QString()));
            return lines;
        }
        const QString candidate = line + pieces.at(index);
        if (line.isEmpty() || fits(candidate)) {
            line = candidate;
            continue;
        }
        lines << finish(line);
        line = pieces.at(index);
    }
    if (!line.isEmpty()) {
        lines << finish(line);
    }
    return lines;
}

bool LineLimitedLabel::isElided() const
{
    // Line breaks only drop spaces; anything else missing was elided.
    const auto withoutSpaces = [](QString text) {
        text.removeIf([](QChar c) { return c.isSpace(); });
        return text;
    };
    return withoutSpaces(shownLines().join(QString())) != withoutSpaces(text_);
}

int LineLimitedLabel::firstBaseline() const
{
    return contentsMargins().top() + ViewStyle::lineAscent(font());
}

int LineLimitedLabel::lineHeight() const
{
    if (!lineHeight_) {
        // Ideographs come from a fallback font with a taller line than the font's own.
        const int ascent = ViewStyle::lineAscent(font());
        const QFontMetrics metrics(font());
        lineHeight_ = qMax(metrics.lineSpacing(), ascent + metrics.descent() + 2);
    }
    return *lineHeight_;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int textWidth = width - margins.left() - margins.right();
    const int lineCount = qMax<qsizetype>(1, layoutLines(textWidth).size());
    return margins.top() + margins.bottom() +
           qMax(minimumTextHeight_, static_cast<int>(lineCount) * lineHeight());
}

QSize LineLimitedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics(font());
    const int width = qMax(1, qMin(metrics.horizontalAdvance(text_), 40 * metrics.averageCharWidth())) +
                      margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4 + margins.left() + margins.right(),
            margins.top() + margins.bottom() + qMax(minimumTextHeight_, lineHeight())};
}

bool LineLimitedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // The full text, only where part of it is hidden.
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided()) {
            QToolTip::showText(help->globalPos(), text_, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    // Baselines at whole lines from the top, as a label draws them, so a value lines up
    // with the label beside it.
    int baseline = firstBaseline();
    for (const QString& line : layoutLines(area.width())) {
        painter.drawText(QPoint(area.left(), baseline), line);
        baseline += lineHeight();
    }
}

void LineLimitedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forgetLayout();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace BrevantApp
