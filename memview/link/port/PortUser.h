#pragma once
// The user the program runs as, as far as reaching a port's device file goes, and the setup step
// that stands between this user and a device file. Replaceable, so tests can be any user.
#include <sys/types.h>

#include <string>

namespace zanto {

class PortUser {
public:
    virtual ~PortUser() = default;
    // The process may open path for reading and writing now.
    virtual bool MayReadWrite(const std::string& path) const;
    // The process carries the group now (it was a member when the session began).
    virtual bool CarriesGroup(gid_t group) const;
    // The group database lists the user in the group (perhaps only since the session began).
    virtual bool ListedInGroup(gid_t group) const;

    // The user running this process.
    static const PortUser& Process();
};

// Why user cannot open the device file at path, as the step that mends it; empty when it can.
// A device that no group may use lacks the udev rule; one the user's group database lists them
// for needs a new login; otherwise the user joins the device's group.
std::string MissingAccessStep(const std::string& path, const PortUser& user);

}  // namespace zanto
