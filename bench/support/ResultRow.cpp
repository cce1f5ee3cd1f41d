/*
 * Turns a set of samples into one table row and prints it as a single line of JSON.
 */
#include "bench/support/ResultRow.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace BrevantBench {

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // A quote or backslash gets a backslash in front, and control characters become spaces, so
        // a newline in a note can't split the row.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string number(double value)
{
    char buffer[64];
    // Keeps six significant digits: 1234567 prints as 1.23457e+06, which is still a valid JSON
    // number.
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

} // namespace

ResultRow ResultRow::fromSamples(std::string section, std::string figure, std::string unit,
                                 const Samples& samples, bool withP90)
{
    ResultRow row;
    row.section = std::move(section);
    row.figure = std::move(figure);
    row.unit = std::move(unit);
    row.median = samples.median();
    if (withP90) {
        row.p90 = samples.percentile(90);
    }
    // ratio, goal, met and note are left at their defaults for the caller to fill in before
    // print().
    return row;
}

void ResultRow::print() const
{
    std::ostringstream line;
    line << "{\"section\":" << quoted(section) << ",\"figure\":" << quoted(figure)
         << ",\"unit\":" << quoted(unit) << ",\"median\":" << number(median);
    // An unset p90 or ratio drops its key entirely, while empty strings are still written.
    if (p90) {
        line << ",\"p90\":" << number(*p90);
    }
    if (ratio) {
        line << ",\"ratio\":" << number(*ratio);
    }
    line << ",\"goal\":" << quoted(goal) << ",\"met\":" << quoted(met) << ",\"note\":" << quoted(note) << "}";
    std::cout << line.str() << std::endl;
}

} // namespace BrevantBench
