/*
 * Reads single JSON values as C++ types, either strictly or with a fallback. required() finds the
 * member and the typed readers check the value it returns, so a null member passes the first step
 * and fails the second. Strict failures are nlohmann exceptions that name the key; integerOr()
 * catches those of integer() and, like booleanOr(), returns its fallback after handing the problem
 * to warn().
 */
#include "BrevantCore/Models/JsonFields.h"

#include "BrevantCore/Support/DescriptionText.h"

#include <cmath>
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
    // find() on a non-object gives end(), which would be reported as a missing key instead of a
    // wrong type.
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
    // is_number_integer() is also true for unsigned values, so this test has to come first;
    // otherwise 9223372036854775808 would skip the range check.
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
    if (value.is_number_float()) {
        // 2^63 is exact as a double; every whole double below it and at or above -2^63 fits.
        const double number = value.get<double>();
        constexpr double limit = 9223372036854775808.0;
        // 60.0 passes and gives 60, while 1.5 fails the trunc() test. The upper bound is exclusive
        // because 2^63 itself does not fit and casting it would be undefined.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit) {
            return static_cast<std::int64_t>(number);
        }
    }
    typeError(key, "an integer", value);
}

std::int64_t JsonFields::integerOr(const json& value, const char* key, std::int64_t fallback,
                                   Warnings* warnings)
{
    try {
        // json::exception is the base of both the type and the range error, so 1.5, "60" and 2^63
        // all end in the fallback.
        return integer(value, key);
    } catch (const json::exception&) {
        warn(warnings, key, value, "a whole number", "the default " + std::to_string(fallback));
        return fallback;
    }
}

bool JsonFields::booleanOr(const json& value, const char* key, bool fallback, Warnings* warnings)
{
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    warn(warnings, key, value, "true or false", std::string("the default ") + (fallback ? "true" : "false"));
    return fallback;
}

void JsonFields::warn(Warnings* warnings, const char* key, const json& value, const std::string& wanted,
                      const std::string& instead)
{
    if (!warnings) {
        return;
    }
    auto shown = value.dump();
    // A dump of 61 bytes becomes its first 57 plus three dots, so a shortened value is 60 bytes
    // long.
    if (shown.size() > 60) {
        shown = shown.substr(0, 57) + "...";
    }
    warnings->push_back("Configuration key \"" + std::string(key) + "\" holds " +
                        DescriptionText::visible(shown) + ", not " + wanted + "; using " + instead);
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
