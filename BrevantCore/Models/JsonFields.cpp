#include "BrevantCore/Models/JsonFields.h"

#include <limits>

namespace BrevantCore {

using nlohmann::json;

namespace {

[[noreturn]] void typeError(const char* key, const char* expected, const json& value)
{
    throw json::type_error::create(302,
                                   std::string("type must be ") + expected + ", but is " + value.type_name() +
                                       " for key \"" + key + "\"",
                                   &value);
}

} // namespace

const json& JsonFields::required(const json& object, const char* key)
{
    if (!object.is_object()) {
        typeError(key, "object", object);
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        throw json::out_of_range::create(403, std::string("key '") + key + "' not found", &object);
    }
    return *it;
}

std::int64_t JsonFields::integer(const json& value, const char* key)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw json::out_of_range::create(406, std::string("number out of range for key \"") + key + "\"",
                                             &value);
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    typeError(key, "an integer", value);
}

std::string JsonFields::text(const json& value, const char* key)
{
    if (!value.is_string()) {
        typeError(key, "string", value);
    }
    return value.get<std::string>();
}

bool JsonFields::boolean(const json& value, const char* key)
{
    if (!value.is_boolean()) {
        typeError(key, "boolean", value);
    }
    return value.get<bool>();
}

} // namespace BrevantCore
