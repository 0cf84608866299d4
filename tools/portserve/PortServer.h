#pragma once
// Serves a PpdevPortModel as the file MOUNTPOINT/parportN through FUSE. ppdev's requests encode
// their argument sizes, so the kernel passes them to this server unchanged and a program's ppdev
// driver talks to the virtual player through the kernel exactly as it would to a port.
#include <string>
#include <thread>

struct fuse_session;

namespace zanto {

class PpdevPortModel;

class PortServer {
public:
    // index: N of parportN (0..3 stand for LPT1..LPT4).
    PortServer(PpdevPortModel& port, int index);
    ~PortServer();  // stops serving and unmounts
    PortServer(const PortServer&) = delete;
    PortServer& operator=(const PortServer&) = delete;

    // Mounts the folder (which must exist); false with the reason.
    bool Mount(const std::string& mountPoint, std::string* error);
    // Answers requests in the calling thread until wakeFd (if not -1) becomes readable or the
    // mount goes away.
    void Serve(int wakeFd);
    // Serving on a thread of its own (tests, benchmarks); Stop wakes it and joins.
    void Start();
    void Stop();
    void Unmount();

    PpdevPortModel& Port() { return port_; }
    std::string DeviceName() const { return "parport" + std::to_string(index_); }
    std::string DevicePath() const { return mountPoint_ + "/" + DeviceName(); }

private:
    PpdevPortModel& port_;
    const int index_;
    std::string mountPoint_;
    fuse_session* session_ = nullptr;
    std::thread thread_;
    int wake_ = -1;  // eventfd that ends the thread's serving
};

// Writes the description the kernel gives of port N under a /proc-like folder:
// DIR/parportN/base-addr and DIR/parportN/modes. False with the reason.
bool DescribePort(const std::string& procDir, int index, unsigned base, unsigned modes,
                  std::string* error);

// The usual I/O base of parportN.
unsigned UsualPortBase(int index);

}  // namespace zanto
