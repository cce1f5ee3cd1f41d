/*
 * Translates between an executable path and the value of a desktop entry's Exec key. encode()
 * checks the path, quotes it, then escapes the quoted text in a second pass. decodeExecutable()
 * passes the value through unescapeString(), unquote() and unescapePercent(), each taking off one
 * layer, so their order must mirror encode(). Failures in both directions are raised as Error with
 * the offending text.
 */
#include "BrevantCore/LaunchAgent/DesktopEntryExec.h"

#include "BrevantCore/Support/DescriptionText.h"
#include "BrevantCore/Support/Utf8Decoder.h"

#include <algorithm>

namespace BrevantCore {

namespace {

// Shared by encode() and unquote(), so that exactly the characters escaped in writing are accepted
// after a backslash in reading.
constexpr std::string_view quotedEscapes = "\"`$\\";

bool isControl(char c)
{
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as below 0x20
    // without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

std::string DesktopEntryExec::Error::description() const
{
    const char* name = kind_ == Case::unrepresentablePath ? "unrepresentablePath" : "malformedExec";
    return std::string(name) + "(" + DescriptionText::quoted(text_) + ")";
}

std::string DesktopEntryExec::encode(const std::filesystem::path& executable)
{
    const std::string& path = executable.native();
    // Without a full path the desktop would look the name up in PATH and could start
    // another program; a line break would end the key early.
    if (path.empty() || !executable.is_absolute() || !Utf8Decoder::isValid(path) ||
        std::any_of(path.begin(), path.end(), [](char c) { return isControl(c) || c == '='; })) {
        throw Error::unrepresentablePath(path);
    }
    std::string quoted = "\"";
    for (const char c : path) {
        if (quotedEscapes.find(c) != std::string_view::npos) {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');

    // Percent signs and backslashes can be handled in one pass because neither replacement
    // produces the other character. The path /opt/a$b%c is "/opt/a\$b%c" after quoting and
    // "/opt/a\\$b%%c" here; a backslash in the path ends up as four.
    std::string value;
    for (const char c : quoted) {
        if (c == '%') {
            value += "%%";
        } else if (c == '\\') {
            value += "\\\\";
        } else {
            value.push_back(c);
        }
    }
    return value;
}

// Only the program is returned; options after it are dropped by unquote(). The original value goes
// along to the last step just for its error text.
std::filesystem::path DesktopEntryExec::decodeExecutable(std::string_view value)
{
    const std::string commandLine = unescapeString(value);
    const std::string argument = unquote(commandLine);
    return unescapePercent(argument, value);
}

std::string DesktopEntryExec::unescapeString(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text.push_back(value[i]);
            continue;
        }
        if (++i == value.size()) {
            throw Error::malformedExec(std::string(value));
        }
        switch (value[i]) {
        case 's':
            text.push_back(' ');
            break;
        case 'n':
            text.push_back('\n');
            break;
        case 't':
            text.push_back('\t');
            break;
        case 'r':
            text.push_back('\r');
            break;
        case '\\':
            text.push_back('\\');
            break;
        // An unknown escape is refused rather than kept. A single backslash before $ fails here,
        // because the quoting backslash must itself be doubled in the value.
        default:
            throw Error::malformedExec(std::string(value));
        }
    }
    return text;
}

std::string DesktopEntryExec::unquote(std::string_view commandLine)
{
    if (commandLine.empty() || commandLine.front() != '"') {
        // An unquoted executable ends at the first space.
        return std::string(commandLine.substr(0, commandLine.find(' ')));
    }
    std::string argument;
    for (std::size_t i = 1; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '"') {
            // The closing quote must end the line or be followed by a space: "/opt/a" --hidden
            // gives /opt/a, while "/opt/a"b is refused.
            if (i + 1 < commandLine.size() && commandLine[i + 1] != ' ') {
                break; // text glued to the closing quote
            }
            return argument;
        }
        if (c == '\\') {
            if (i + 1 == commandLine.size() ||
                quotedEscapes.find(commandLine[i + 1]) == std::string_view::npos) {
                break;
            }
            // Steps onto the escaped character, so the append below takes it without its
            // backslash, and an escaped quote is not seen as the closing one.
            ++i;
        }
        argument.push_back(commandLine[i]);
    }
    // Reached by a missing closing quote, glued text or a bad escape. The error shows the command
    // line after string unescaping, not the raw value.
    throw Error::malformedExec(std::string(commandLine));
}

std::string DesktopEntryExec::unescapePercent(std::string_view argument, std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // Pairs collapse to one sign: a%%b becomes a%b, while a%f is refused.
        if (argument[i] == '%') {
            // A lone % would be a field code, which an executable cannot be.
            if (i + 1 == argument.size() || argument[i + 1] != '%') {
                throw Error::malformedExec(std::string(value));
            }
            ++i;
        }
        text.push_back(argument[i]);
    }
    return text;
}

} // namespace BrevantCore
