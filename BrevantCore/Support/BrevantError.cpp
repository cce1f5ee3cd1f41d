/*
 * Renders errors as text, preferring a BrevantError's own description to the general what().
 */
#include "BrevantCore/Support/BrevantError.h"

namespace BrevantCore {

const char* BrevantError::what() const noexcept
{
    try {
        // Kept in the object so that the returned pointer stays valid after the call.
        what_ = description();
    } catch (...) {
        return "BrevantError";
    }
    return what_.c_str();
}

std::string describeError(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const BrevantError*>(&error)) {
        return own->description();
    }
    return error.what();
}

std::string describeCurrentException()
{
    try {
        // Needs an exception being handled; without one, this ends the program.
        throw;
    } catch (const std::exception& error) {
        return describeError(error);
    } catch (...) {
        return "unknown error";
    }
}

} // namespace BrevantCore
