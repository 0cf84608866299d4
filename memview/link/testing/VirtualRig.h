#pragma once
// A virtual player in a fresh folder, its port driver, a fake clock, a link session on the virtual
// LPT1, the flash over it and a MemoryDevice on that flash: what a link test needs in one object.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/testing/TempDir.h"
#include "memview/link/device/MemoryDevice.h"
#include "memview/link/drivers/VirtualPortDriver.h"

namespace zanto::testkit {

class VirtualRig {
public:
    explicit VirtualRig(std::vector<uint8_t> internal = {0xE6},
                        std::optional<std::vector<uint8_t>> card = std::nullopt,
                        MemoryType type = MemoryType::Internal) {
        std::string error;
        if (!VirtualPlayer::Create(dir.Path(), internal, card, &error))
            throw std::runtime_error(error);
        player = std::make_shared<VirtualPlayer>(dir.Path(), clock);
        if (!player->IsOpen()) throw std::runtime_error(player->OpenError());
        driver = std::make_shared<VirtualPortDriver>(player);
        link = std::make_unique<LinkSession>(*driver, clock);
        link->SetPort(kVirtualPortBase);
        link->SetMemoryType(type);
        flash = std::make_unique<LinkFlash>(*link);
        device = std::make_unique<MemoryDevice>(*flash, clock, link.get());
    }

    // OpenLink and IdentifyChips, as every device operation starts.
    bool Open() { return device->OpenLink() && device->Flash().IdentifyChips(); }
    void Close() { device->CloseLink(); }

    VirtualPlayer& Player() { return *player; }
    MemoryDevice& Device() { return *device; }
    LinkSession& Link() { return *link; }
    LinkFlash& Flash() { return *flash; }

    TempDir dir;
    FakeClock clock;
    std::shared_ptr<VirtualPlayer> player;
    std::shared_ptr<VirtualPortDriver> driver;
    std::unique_ptr<LinkSession> link;
    std::unique_ptr<LinkFlash> flash;
    std::unique_ptr<MemoryDevice> device;
};

}  // namespace zanto::testkit
