#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace BrevantCore {

// Strict readers for the config file's members: a missing key, a null, a wrong type, or a
// number with a fraction or outside signed 64-bit range is an error (there are no defaults).
class JsonFields {
public:
    static const nlohmann::json& required(const nlohmann::json& object, const char* key);
    static std::int64_t integer(const nlohmann::json& value, const char* key);
    static std::string text(const nlohmann::json& value, const char* key);
    static bool boolean(const nlohmann::json& value, const char* key);
};

} // namespace BrevantCore
