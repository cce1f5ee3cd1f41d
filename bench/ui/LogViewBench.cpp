// What the logs page costs the window's thread: filtering the preview (search and level) and
// putting the result into the highlighted log view, for the 500-line preview the page shows
// and for a log of 100,000 lines. Every tenth line is a WARNING and every fiftieth an ERROR,
// as on a service that has had a bad day.

#include "bench/support/BenchOptions.h"
#include "bench/support/ResultRow.h"
#include "bench/support/Samples.h"

#include "BrevantApp/Service/LogFilter.h"
#include "BrevantApp/Views/LogHighlighter.h"
#include "BrevantApp/Views/LogView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

using namespace BrevantBench;
using BrevantApp::LogFilter;

namespace {

QString logOf(int lines)
{
    QStringList text;
    text.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        const QString stamp = QStringLiteral("[2026-12-18 %1:%2:%3] ")
                                  .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                                  .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(i % 60, 2, 10, QLatin1Char('0'));
        // Tested before the tenth-line case because multiples of 50 are also multiples of 10. Of
        // 500 lines, 10 become errors and 40 warnings.
        if (i % 50 == 0) {
            text << stamp + QStringLiteral(
                                "ERROR: Failed to start service: Could not resolve host: discovery.test");
        } else if (i % 10 == 0) {
            text << stamp +
                        QStringLiteral(
                            "WARNING: Dynamic target lookup failed; using the cached target 10.0.0.5:3260");
        } else {
            text
                << stamp +
                       QStringLiteral(
                           "Health check passed: socat [PID=4242] forwards 127.0.0.1:18082 -> 10.0.0.5:3260");
        }
    }
    return text.join(QLatin1Char('\n'));
}

void measure(const QString& what, const QString& text, LogFilter::Level level, const QString& search,
             int rounds)
{
    Samples filterMs;
    Samples showMs;
    for (int round = 0; round < rounds; ++round) {
        // A new view each round, so that showText never has the previous round's text to replace.
        BrevantApp::LogView view;
        // Attached before the text goes in, so that highlighting falls within the measured time.
        new BrevantApp::LogHighlighter(view.document(), Qt::red, QColor(255, 149, 0));
        view.resize(800, 500);
        QElapsedTimer timer;
        timer.start();
        const QString shown = LogFilter::apply(text, level, search);
        // Nanoseconds to milliseconds: 2500000 ns is recorded as 2.5.
        filterMs.add(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        view.showText(shown);
        // Inside the timed span, so that work the view leaves to the event loop is counted as
        // well.
        QCoreApplication::processEvents();
        showMs.add(double(timer.nsecsElapsed()) / 1e6);
    }
    ResultRow::fromSamples("log filter", what.toStdString(), "ms", filterMs).print();
    ResultRow::fromSamples("log view", what.toStdString(), "ms", showMs).print();
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which chooses its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto options = BenchOptions::parse(argc, argv);
    const int rounds = options.rounds(10, 3);
    const QString preview = logOf(500);
    const QString large = logOf(100000);
    measure(QStringLiteral("500 lines, everything"), preview, LogFilter::Level::all, {}, rounds);
    // Only the health check lines contain "socat", 450 of the 500.
    measure(QStringLiteral("500 lines, search \"socat\""), preview, LogFilter::Level::all,
            QStringLiteral("socat"), rounds);
    measure(QStringLiteral("100,000 lines, everything"), large, LogFilter::Level::all, {}, rounds);
    // Errors and warnings together make up 10,000 of the lines.
    measure(QStringLiteral("100,000 lines, warnings and errors"), large, LogFilter::Level::warningsAndErrors,
            {}, rounds);
    // The 2,000 error lines all contain "resolve", so this case pays for level and search together
    // on a small result.
    measure(QStringLiteral("100,000 lines, errors, search \"resolve\""), large, LogFilter::Level::errors,
            QStringLiteral("resolve"), rounds);
    return 0;
}
