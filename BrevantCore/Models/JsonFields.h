#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace BrevantCore {

// Readers for the config file's members. The strict ones raise for a missing key, a null, a
// wrong type, or a number with a fraction or outside signed 64-bit range; a whole number
// written with a fraction part of zero (60.0) is that integer. The lenient ones serve the
// settings a file may get wrong without losing the rest: a value that cannot be used gives
// the fallback and a line for the log saying so.
class JsonFields {
public:
    using Warnings = std::vector<std::string>;

    static const nlohmann::json& required(const nlohmann::json& object, const char* key);
    static std::int64_t integer(const nlohmann::json& value, const char* key);
    static std::string text(const nlohmann::json& value, const char* key);
    static bool boolean(const nlohmann::json& value, const char* key);

    static std::int64_t integerOr(const nlohmann::json& value, const char* key, std::int64_t fallback,
                                  Warnings* warnings);
    static bool booleanOr(const nlohmann::json& value, const char* key, bool fallback, Warnings* warnings);
    // The log line for a value of `key` that cannot be used: what it holds, what was wanted
    // and what is used instead.
    static void warn(Warnings* warnings, const char* key, const nlohmann::json& value,
                     const std::string& wanted, const std::string& instead);
};

} // namespace BrevantCore
