/*
 * Holds the skin's regions, bitmap slots and fonts behind one shared store that the player-memory
 * library reaches through callbacks. Build clears the store, keeps the picture and mask loaders,
 * builds every region, bitmap position and font at once, and marks the store built. Each picture
 * loads later, on the first GetBitmap call that asks for that picture or its palette. The Get
 * functions copy values out or hand back pointers into the store's own slots.
 */
#include "skin/SkinStore.h"

#include "common/ui/SkinCallbacks.h"
#include "common/ui/TextUtil.h"
#include "resources/Pictures.h"
#include "skin/layout/SkinRegions.h"

namespace zanto::skin {

// The accessors must fit the callback types the player-memory library stores.
static_assert(std::is_same_v<decltype(&GetSkinRegion), ui::SkinRgnProc>);
static_assert(std::is_same_v<decltype(&GetSkinBitmap), ui::SkinBitmapProc>);
static_assert(std::is_same_v<decltype(&GetSkinFont), ui::SkinFontProc>);

namespace {

// Splits a 0xRRGGBB word into an opaque colour: 0x00FF00 gives red 0, green 255, blue 0.
QRgb FromRgbWord(uint32_t rgb) { return qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

void SkinStore::Clear() {
    for (QRegion& r : regions_) {
        r = QRegion();
    }
    for (Bitmap& b : bitmaps_) {
        b = Bitmap();
    }
    for (Font& f : fonts_) {
        f = Font();
    }
    built_ = false;
}

void SkinStore::Build() { Build(&resources::LoadPicture, &resources::LoadPlainPicture); }

void SkinStore::Build(PictureLoader pictures, MaskLoader masks) {
    // Clearing first replaces every slot, so no picture from earlier loaders stays behind and each
    // picture loads again through the new loaders.
    Clear();
    pictures_ = pictures;
    masks_ = masks;
    for (int n = 0; n < kRegionCount; ++n) {
        regions_[static_cast<size_t>(n)] = BuildSkinRegion(static_cast<resources::Region>(n));
    }
    for (size_t n = 0; n < kBitmapSlots.size(); ++n) {
        const auto words = PositionWords(kBitmapSlots[n]);
        bitmaps_[n].position[0] = words[0];
        bitmaps_[n].position[1] = words[1];
    }
    for (size_t n = 0; n < kFontSlots.size(); ++n) {
        const FontSlot& slot = kFontSlots[n];
        Font& font = fonts_[n];
        font.font = ui::MakeFont(QString::fromLatin1(slot.face), slot.height);
        const auto words = BoxWords(slot.box);
        font.box[0] = words[0];
        font.box[1] = words[1];
        font.text = FromRgbWord(kDisplayText);
        font.back = FromRgbWord(kDisplayBack);
    }
    built_ = true;
}

void SkinStore::LoadPicture(size_t n) const {
    Bitmap& bitmap = bitmaps_[n];
    // Before Build nothing loads and the slot stays unloaded, so a call after Build still loads
    // it. The flag is set before loading, so a picture that fails is not tried again.
    if (!built_ || bitmap.loaded) {
        return;
    }
    bitmap.loaded = true;
    const BitmapSlot& slot = kBitmapSlots[n];
    if (slot.picture == resources::Picture::None) {
        return;
    }
    // A missing picture leaves its slot empty.
    if (slot.mask) {
        // Mask slots take only a pixmap and keep their default palette.
        bitmap.picture = masks_ != nullptr ? masks_(slot.picture) : QPixmap();
    } else if (pictures_ == nullptr || !pictures_(slot.picture, &bitmap.picture, &bitmap.palette)) {
        bitmap.picture = QPixmap();
        bitmap.palette = ui::SkinPalette();
    }
}

void SkinStore::GetRegion(int n, QRegion* region) const {
    if (region == nullptr) {
        return;
    }
    *region = n >= 0 && n < kRegionCount ? regions_[static_cast<size_t>(n)] : QRegion();
}

void SkinStore::GetBitmap(int n, const QPixmap** bitmap, const ui::SkinPalette** palette, uint32_t position[2]) const {
    // Out-of-range numbers leave every output untouched.
    if (n < 0 || n >= kSlotCount) {
        return;
    }
    // A caller that asks only for the position does not load the picture.
    if (bitmap != nullptr || palette != nullptr) {
        LoadPicture(static_cast<size_t>(n));
    }
    const Bitmap& b = bitmaps_[static_cast<size_t>(n)];
    if (bitmap != nullptr) {
        *bitmap = &b.picture;
    }
    if (palette != nullptr) {
        *palette = &b.palette;
    }
    if (position != nullptr) {
        position[0] = b.position[0];
        position[1] = b.position[1];
    }
}

void SkinStore::GetFont(int n, const QFont** font, QRgb* textColour, QRgb* backColour, uint32_t box[2]) const {
    if (n < 0 || n >= kFontCount) {
        return;
    }
    const Font& f = fonts_[static_cast<size_t>(n)];
    if (font != nullptr) {
        *font = &f.font;
    }
    if (textColour != nullptr) {
        *textColour = f.text;
    }
    if (backColour != nullptr) {
        *backColour = f.back;
    }
    if (box != nullptr) {
        box[0] = f.box[0];
        box[1] = f.box[1];
    }
}

SkinStore& TheSkinStore() {
    // A function-local static, made on first use and shared by the three callback functions below.
    static SkinStore store;
    return store;
}

void GetSkinRegion(int n, QRegion* region) { TheSkinStore().GetRegion(n, region); }

void GetSkinBitmap(int n, const QPixmap** bitmap, const ui::SkinPalette** palette, uint32_t position[2]) {
    TheSkinStore().GetBitmap(n, bitmap, palette, position);
}

void GetSkinFont(int n, const QFont** font, QRgb* textColour, QRgb* backColour, uint32_t box[2]) {
    TheSkinStore().GetFont(n, font, textColour, backColour, box);
}

}  // namespace zanto::skin
