#pragma once

#include "BrevantCore/Support/BrevantError.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace BrevantCore {

// Writes and reads the Exec value of a desktop entry that runs one program without
// arguments, following the Desktop Entry rules in their fixed order: the path goes in double
// quotes with `"`, backtick, `$` and `\` escaped by a backslash; then every `%` becomes `%%`
// so that it is not taken for a field code; then the value's own string escaping doubles
// every backslash again. A path those rules cannot carry is refused instead of producing an
// entry that would start something else.
class DesktopEntryExec {
public:
    class Error : public BrevantError {
    public:
        enum class Case { unrepresentablePath, malformedExec };

        // The executable path is empty, relative, not UTF-8, or holds a control character or
        // an equals sign (neither may appear in a desktop entry's executable).
        static Error unrepresentablePath(std::string path)
        {
            return Error(Case::unrepresentablePath, std::move(path));
        }
        static Error malformedExec(std::string value) { return Error(Case::malformedExec, std::move(value)); }

        Case kind() const { return kind_; }
        const std::string& text() const { return text_; }
        // `unrepresentablePath("/opt/a\nb")`, `malformedExec("\"/opt/a")`.
        std::string description() const override;

    private:
        Error(Case kind, std::string text) : kind_(kind), text_(std::move(text)) {}
        Case kind_;
        std::string text_;
    };

    // The Exec value (the text after "Exec=") that runs `executable`. Raises Error.
    static std::string encode(const std::filesystem::path& executable);
    // The executable of an Exec value, undoing the three steps in reverse. Raises Error for a
    // value that does not follow the rules.
    static std::filesystem::path decodeExecutable(std::string_view value);

private:
    static std::string unescapeString(std::string_view value);
    static std::string unquote(std::string_view commandLine);
    static std::string unescapePercent(std::string_view argument, std::string_view value);
};

} // namespace BrevantCore
