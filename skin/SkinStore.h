#pragma once
// The process-wide set of window shapes, pictures, fonts and colours every skinned window draws
// from. It is built once at start-up and read only afterwards (on the interface thread); what it
// hands out by reference stays its own until the program ends. A picture is read when it is first
// asked for, so the pictures of windows that never open take no memory.
#include <QFont>
#include <QPixmap>
#include <QRegion>
#include <array>
#include <cstdint>

#include "common/ui/SkinPalette.h"
#include "skin/layout/SkinLayout.h"

namespace zanto::skin {

class SkinStore {
public:
    // Where pictures come from: picture → picture and palette (false: no such picture), and
    // picture → hit mask. The built-in pictures by default.
    using PictureLoader = bool (*)(resources::Picture id, QPixmap* picture, ui::SkinPalette* palette);
    using MaskLoader = QPixmap (*)(resources::Picture id);

    SkinStore() = default;
    SkinStore(const SkinStore&) = delete;
    SkinStore& operator=(const SkinStore&) = delete;

    // Releases everything and builds the regions and fonts again; the pictures come from the
    // loaders as they are asked for.
    void Build();
    void Build(PictureLoader pictures, MaskLoader masks);
    void Clear();
    bool IsBuilt() const { return built_; }

    // The three accessors. n is not checked beyond keeping out of range numbers harmless.
    void GetRegion(int n, QRegion* region) const;
    void GetBitmap(int n, const QPixmap** bitmap, const ui::SkinPalette** palette, uint32_t position[2]) const;
    void GetFont(int n, const QFont** font, QRgb* textColour, QRgb* backColour, uint32_t box[2]) const;

private:
    struct Bitmap {
        QPixmap picture;
        ui::SkinPalette palette;
        uint32_t position[2] = {0, 0};
        bool loaded = false;
    };
    struct Font {
        QFont font;
        uint32_t box[2] = {0, 0};
        QRgb text = 0;
        QRgb back = 0;
    };

    void LoadPicture(size_t n) const;

    PictureLoader pictures_ = nullptr;
    MaskLoader masks_ = nullptr;
    std::array<QRegion, kRegionCount> regions_;
    mutable std::array<Bitmap, kSlotCount> bitmaps_;
    std::array<Font, kFontCount> fonts_;
    bool built_ = false;
};

// The program's one store.
SkinStore& TheSkinStore();

// The accessors as plain functions over the program's store; the player-memory library receives
// these as its skin callbacks.
void GetSkinRegion(int n, QRegion* region);
void GetSkinBitmap(int n, const QPixmap** bitmap, const ui::SkinPalette** palette, uint32_t position[2]);
void GetSkinFont(int n, const QFont** font, QRgb* textColour, QRgb* backColour, uint32_t box[2]);

}  // namespace zanto::skin
