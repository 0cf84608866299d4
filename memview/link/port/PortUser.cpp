/*
 * Works out whether the running user can open a port's device file and, if not, which setup step
 * stands in the way. PortUser answers three questions: access() for read and write now, the
 * process's own group list, and the passwd and group databases. MissingAccessStep asks them in a
 * fixed order and turns the first cause that applies into one instruction.
 */
#include "memview/link/port/PortUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace zanto {

bool PortUser::MayReadWrite(const std::string& path) const {
    return ::access(path.c_str(), R_OK | W_OK) == 0;
}

bool PortUser::CarriesGroup(gid_t group) const {
    if (::getegid() == group) return true;
    // A first call with size 0 only asks how many supplementary groups there are, so the vector
    // can be sized exactly.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == group) return true;
    return false;
}

// Reads the databases, not the process, so it sees a membership added after this session began,
// which CarriesGroup cannot.
bool PortUser::ListedInGroup(gid_t group) const {
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw) return false;
    if (pw->pw_gid == group) return true;
    const struct group* g = ::getgrgid(group);
    if (!g || !g->gr_mem) return false;
    const std::string name = pw->pw_name;
    // gr_mem is a null-terminated array of user names, compared by value against this user's name.
    for (char** member = g->gr_mem; *member; ++member)
        if (name == *member) return true;
    return false;
}

const PortUser& PortUser::Process() {
    // One shared instance, built on first use, serves every caller that takes the default user.
    static const PortUser user;
    return user;
}

// Checked from broadest to narrowest cause: for a root-owned file without group read and write,
// installing the udev rule is advised even if the user is in that group. A crw-rw---- file owned
// by group 'lp' gives "log out and in again" to a user listed in 'lp' but not carrying it, and
// "join the group 'lp'" to anyone else.
std::string MissingAccessStep(const std::string& path, const PortUser& user) {
    if (user.MayReadWrite(path)) return {};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "cannot read " + path + ": " + std::strerror(errno);
    // The numeric id is the fallback when the group database has no name for it.
    std::string group = std::to_string(st.st_gid);
    if (const struct group* g = ::getgrgid(st.st_gid)) group = g->gr_name;
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || st.st_gid == 0) {
        return "no permission on " + path + " (no users' group may use it): install the udev rule "
               "60-zanto-parport.rules into /etc/udev/rules.d (the package does this), then "
               "'sudo udevadm trigger'";
    }
    if (user.ListedInGroup(st.st_gid) && !user.CarriesGroup(st.st_gid)) {
        return "no permission on " + path + ": you are in the group '" + group +
               "' since this session began: log out and in again";
    }
    return "no permission on " + path + ": join the group '" + group + "' ('sudo usermod -aG " +
           group + " $USER'), then log out and in again";
}

}  // namespace zanto
