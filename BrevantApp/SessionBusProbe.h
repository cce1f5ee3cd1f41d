#pragma once

#include <chrono>
#include <string>

namespace BrevantApp {

// Makes sure that nothing in the application waits on the user's session bus (desktop
// notifications, the tray, the platform integration all reach it synchronously the first
// time): before the application object exists, the bus named by DBUS_SESSION_BUS_ADDRESS is
// greeted with a bounded handshake of its own. A bus that does not answer in time (a socket
// that accepts and stays silent, a bus daemon that is stopped) is turned off for this process
// by pointing the variable at an address that fails at once; so is the lack of any bus, so
// that no bus daemon is started on the fly (over ssh -X, a bus started for one program
// outlives it, with the accessibility bus it brings along). Plain POSIX, no Qt.
class SessionBusProbe {
public:
    struct Verdict {
        // The bus answered (or is of a kind not greeted here and is left as it is).
        bool usable = false;
        // Why it is not usable, for a warning; empty when it is.
        std::string reason;
        // It was there but did not answer within the bound (rather than refusing at once).
        bool timedOut = false;
    };

    // The address the session bus is reached at, as the bus library would choose it:
    // DBUS_SESSION_BUS_ADDRESS, else the runtime folder's "bus" socket when it is there.
    // Empty when there is none.
    static std::string address();

    // Greets the bus at the address: for every unix: entry, a connection and the start of an
    // authentication, and whether any line comes back before the bound. An address of any
    // other kind is usable without a greeting.
    static Verdict greet(const std::string& address, std::chrono::milliseconds bound);

    // greet() for an address() found; no address is not usable. Touches no environment, so
    // it may run on a thread of its own while the main thread goes on.
    static Verdict greetFound(const std::string& found, std::chrono::milliseconds bound);
    // Acts on the verdict, on the main thread before the application object exists: a usable
    // bus is named in DBUS_SESSION_BUS_ADDRESS (also one found in the runtime folder); any
    // other is turned off for this process and its children, and one that hangs is reported
    // on stderr.
    static void apply(const std::string& found, const Verdict& verdict);
    // address(), greetFound() and apply() in one go.
    static Verdict settle(std::chrono::milliseconds bound);

    // What DBUS_SESSION_BUS_ADDRESS holds while the bus is turned off.
    static constexpr const char* disabledAddress = "disabled:";
};

} // namespace BrevantApp
