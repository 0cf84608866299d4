// Presents one file, named parportN, in the root of a FUSE mount and hands its opens, closes and
// ioctls to a PpdevPortModel. Operations() fills the low-level table once, and Mount passes it
// with the server as user data, so each callback finds the server through ServerOf. The opener
// number the model returns on open is kept as the file handle and given back with each ioctl and
// on release. Serve polls the session and an optional wake descriptor and processes one request at
// a time. Start runs Serve on a thread of its own, and Stop must end that thread before Unmount
// destroys the session it reads.
#define FUSE_USE_VERSION 35
#include "tools/portserve/PortServer.h"

#include <fuse_lowlevel.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/portserve/PpdevPortModel.h"

namespace zanto {

namespace {

// The root is FUSE_ROOT_ID and the device file is the only other inode; any other inode gets
// ENOENT or ENOTTY.
constexpr fuse_ino_t kDeviceInode = 2;
// The kernel may cache entries and attributes for one second.
constexpr double kAttributeTimeout = 1.0;

PortServer& ServerOf(fuse_req_t req) { return *static_cast<PortServer*>(fuse_req_userdata(req)); }

// Both inodes belong to the serving user and group; the root is a directory and every other inode
// is a regular file.
void FillAttributes(fuse_ino_t ino, struct stat& st) {
    std::memset(&st, 0, sizeof st);
    st.st_ino = ino;
    st.st_uid = ::getuid();
    st.st_gid = ::getgid();
    if (ino == FUSE_ROOT_ID) {
        st.st_mode = S_IFDIR | 0755;
        st.st_nlink = 2;
    } else {
        // Read and write for the serving user, as the udev rule gives a port to its group.
        st.st_mode = S_IFREG | 0660;
        st.st_nlink = 1;
    }
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    // Only the exact name DeviceName() resolves, for example parport0 for index 0.
    if (parent != FUSE_ROOT_ID || ServerOf(req).DeviceName() != name) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    fuse_entry_param entry{};
    entry.ino = kDeviceInode;
    entry.attr_timeout = kAttributeTimeout;
    entry.entry_timeout = kAttributeTimeout;
    FillAttributes(kDeviceInode, entry.attr);
    fuse_reply_entry(req, &entry);
}

void GetAttributes(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
    if (ino != FUSE_ROOT_ID && ino != kDeviceInode) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    struct stat st;
    FillAttributes(ino, st);
    fuse_reply_attr(req, &st, kAttributeTimeout);
}

void ReadDirectory(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
    if (ino != FUSE_ROOT_ID) {
        fuse_reply_err(req, ENOTDIR);
        return;
    }
    const std::string device = ServerOf(req).DeviceName();
    // entries points into device's storage, so device must outlive the loop.
    const std::pair<const char*, fuse_ino_t> entries[] = {
        {".", FUSE_ROOT_ID}, {"..", FUSE_ROOT_ID}, {device.c_str(), kDeviceInode}};
    std::vector<char> buffer(size);
    size_t used = 0;
    // The offset is the index of the next entry, since each entry carries i + 1. A listing whose
    // buffer filled after ".." resumes at offset 2 with the device; from 3 on the reply is empty,
    // which ends the listing.
    for (off_t i = offset; i < 3; ++i) {
        struct stat st;
        FillAttributes(entries[i].second, st);
        const size_t need = fuse_add_direntry(req, buffer.data() + used, size - used,
                                              entries[i].first, &st, i + 1);
        // fuse_add_direntry reports the size it needs even when the entry does not fit; in that
        // case nothing is counted and the buffer is sent as filled so far.
        if (need > size - used) break;
        used += need;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void OpenDevice(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    if (ino != kDeviceInode) {
        fuse_reply_err(req, EISDIR);
        return;
    }
    // The model's opener number is stored in fh and comes back with each ioctl and on release.
    fi->fh = ServerOf(req).Port().Open();
    // Every access goes to the server unbuffered, and the file has no position.
    fi->direct_io = 1;
    fi->nonseekable = 1;
    fuse_reply_open(req, fi);
}

void ReleaseDevice(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
    ServerOf(req).Port().Close(fi->fh);
    fuse_reply_err(req, 0);
}

void Ioctl(fuse_req_t req, fuse_ino_t ino, unsigned int cmd, void*, fuse_file_info* fi,
           unsigned flags, const void* in, size_t inSize, size_t outSize) {
    // 32-bit compat requests are refused with ENOTTY, the same answer unknown requests get.
    if (ino != kDeviceInode || (flags & FUSE_IOCTL_COMPAT)) {
        fuse_reply_err(req, ENOTTY);
        return;
    }
    // Output is capped at 16 bytes; a request that needs more gets EFAULT from the model.
    unsigned char out[16] = {};
    const int error = ServerOf(req).Port().Request(fi->fh, cmd, in, inSize, out,
                                                   outSize < sizeof out ? outSize : sizeof out);
    if (error != 0)
        fuse_reply_err(req, error);
    else
        fuse_reply_ioctl(req, 0, outSize ? out : nullptr, outSize < sizeof out ? outSize : sizeof out);
}

const fuse_lowlevel_ops& Operations() {
    // Built once on first use; only these six operations are served and every other entry stays
    // null.
    static const fuse_lowlevel_ops ops = [] {
        fuse_lowlevel_ops o{};
        o.lookup = Lookup;
        o.getattr = GetAttributes;
        o.readdir = ReadDirectory;
        o.open = OpenDevice;
        o.release = ReleaseDevice;
        o.ioctl = Ioctl;
        return o;
    }();
    return ops;
}

}  // namespace

PortServer::PortServer(PpdevPortModel& port, int index) : port_(port), index_(index) {}

PortServer::~PortServer() {
    // Stop runs first so the serving thread has left the session before Unmount destroys it.
    Stop();
    Unmount();
}

bool PortServer::Mount(const std::string& mountPoint, std::string* error) {
    if (session_) {
        if (error) *error = "already mounted";
        return false;
    }
    char program[] = "kp50";
    char option[] = "-ofsname=zanto-port,subtype=parport";
    char* argv[] = {program, option, nullptr};
    fuse_args args = FUSE_ARGS_INIT(2, argv);
    // this becomes the user data that each callback gets back through ServerOf.
    session_ = fuse_session_new(&args, &Operations(), sizeof(fuse_lowlevel_ops), this);
    fuse_opt_free_args(&args);
    if (!session_) {
        if (error) *error = "cannot start a FUSE session";
        return false;
    }
    // A failed mount destroys the session and clears session_, so a later Mount can try again.
    if (fuse_session_mount(session_, mountPoint.c_str()) != 0) {
        fuse_session_destroy(session_);
        session_ = nullptr;
        if (error)
            *error = "cannot mount " + mountPoint + " (no /dev/fuse, or no permission to mount)";
        return false;
    }
    mountPoint_ = mountPoint;
    return true;
}

void PortServer::Serve(int wakeFd) {
    if (!session_) return;
    fuse_buf buffer{};
    pollfd fds[2] = {{fuse_session_fd(session_), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // With no wake descriptor, only the FUSE descriptor is polled.
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    while (!fuse_session_exited(session_)) {
        // A signal restarts the wait; any other poll error ends serving.
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The wake descriptor wins even when a request is also waiting.
        if (count == 2 && fds[1].revents) break;
        const int received = fuse_session_receive_buf(session_, &buffer);
        if (received == -EINTR || received == -EAGAIN) continue;
        if (received <= 0) break;  // unmounted from outside
        fuse_session_process_buf(session_, &buffer);
    }
    // The receive buffer is allocated by the first receive, reused for later ones and freed once
    // here.
    std::free(buffer.mem);
}

void PortServer::Start() {
    if (!session_ || thread_.joinable()) return;
    // A new eventfd is made for each start; Stop writes to it to end Serve and then closes it.
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Serve(wake_); });
}

void PortServer::Stop() {
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) != sizeof one) {
        // An eventfd takes a write unless its count is full, which one wake-up never makes it.
    }
    thread_.join();
    ::close(wake_);
    wake_ = -1;
}

void PortServer::Unmount() {
    if (!session_) return;
    fuse_session_unmount(session_);
    fuse_session_destroy(session_);
    session_ = nullptr;
}

}  // namespace zanto
