#pragma once

#include <optional>
#include <string>

namespace BrevantCore {

// Which forwarder of the configuration an object works for: the first one (today's keys of
// the file) or an additional one, by its name (names are unique among the usable entries).
class ForwarderKey {
public:
    static ForwarderKey first() { return ForwarderKey(std::nullopt); }
    static ForwarderKey additional(std::string name) { return ForwarderKey(std::move(name)); }

    bool isFirst() const { return !name_; }
    // The additional forwarder's name; empty for the first.
    const std::string& name() const
    {
        static const std::string none;
        return name_ ? *name_ : none;
    }

    bool operator==(const ForwarderKey& other) const = default;

private:
    explicit ForwarderKey(std::optional<std::string> name) : name_(std::move(name)) {}
    std::optional<std::string> name_;
};

} // namespace BrevantCore
