/*
 * Tests the process-wide skin store through its free accessor functions, and also through private
 * stores built with test loaders. Regions are checked against sample points and bounding boxes.
 * Picture slots are checked against the sizes, frame counts and position words that each window's
 * controls need, hit masks against the regions and the control rectangles, and fonts against their
 * heights, boxes and colours. The Windows table brings each window's background, mask, region,
 * size, controls and text panel together, so a single set of loops covers all five windows. The
 * shared store is built once per suite, and tests that make their own SkinStore leave it
 * untouched.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <set>
#include <vector>

#include "common/testing/QtApp.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/BitmapSlider.h"
#include "common/ui/LatchButton.h"
#include "common/ui/SkinApply.h"
#include "common/ui/WindowShape.h"
#include "skin/SkinStore.h"

using namespace zanto;
using namespace zanto::skin;
using resources::Font;
using resources::Number;
using resources::Region;
using resources::Slot;

namespace {

// The shared store is built only when it has not been built yet, because Build first releases
// everything the store holds.
class SkinStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testkit::QtApp();
        if (!TheSkinStore().IsBuilt()) TheSkinStore().Build();
    }

    // Only the picture is asked for; the palette and position outs are null and are skipped by the
    // accessor.
    static const QPixmap* PictureOf(Slot n) {
        const QPixmap* p = nullptr;
        GetSkinBitmap(Number(n), &p, nullptr, nullptr);
        return p;
    }
};

// A slot of a player-memory view: its background's slot, then its hit mask, then twelve keys.
constexpr Slot At(Slot background, int offset) { return static_cast<Slot>(Number(background) + offset); }

// The windows: background, hit mask, region, and their controls with frame counts.
struct Window {
    const char* name;
    Slot background;
    Slot mask;
    Region region;
    QSize size;
    // A frame count of 0 marks a slider. ControlRect then builds its rectangle from the track
    // width packed into the position word, and uses the whole picture height.
    std::vector<std::pair<Slot, int>> controls;  // slot, frames (0 for a slider)
    QRect panel;                                // where text and lists are shown; never a drag area
};

// Pairs every slot with the same frame count, four by default. The playlist's two latches are
// added separately with three frames.
std::vector<std::pair<Slot, int>> Keys(std::initializer_list<Slot> ids, int frames = 4) {
    std::vector<std::pair<Slot, int>> out;
    for (Slot s : ids) out.emplace_back(s, frames);
    return out;
}

// The twelve keys of a player-memory view.
std::vector<std::pair<Slot, int>> MemoryKeys(Slot background) {
    // Offsets 2 to 13 from the background skip the background itself (offset 0) and the hit mask
    // (offset 1), which leaves the twelve keys.
    std::vector<std::pair<Slot, int>> out;
    for (int key = 2; key < 14; ++key) out.emplace_back(At(background, key), 4);
    return out;
}

// Player buttons have four frames and the two sliders are marked 0. The memory views share one
// size and one panel, and each view's hit mask sits just after its background.
std::vector<Window> Windows() {
    auto player = Keys({Slot::PlayerFirstMode, Slot::PlayerNext, Slot::PlayerPlay, Slot::PlayerPrevious,
                        Slot::PlayerStop, Slot::PlayerOpen, Slot::PlayerExit, Slot::PlayerPlaylist,
                        Slot::PlayerOptions, Slot::PlayerMinimize, Slot::PlayerMemory, Slot::PlayerCd,
                        Slot::PlayerAbout, Slot::PlayerHelp});
    player.emplace_back(Slot::PlayerSeek, 0);
    player.emplace_back(Slot::PlayerVolume, 0);
    auto cd = Keys({Slot::CdClose, Slot::CdEject, Slot::CdPlayer, Slot::CdPlaylist, Slot::CdMemory, Slot::CdAbout,
                    Slot::CdHelp, Slot::CdMinimize});
    auto playlist = Keys({Slot::PlaylistPlay, Slot::PlaylistAdd, Slot::PlaylistRemove, Slot::PlaylistNew,
                          Slot::PlaylistOpen, Slot::PlaylistSave, Slot::PlaylistSaveAs, Slot::PlaylistClose,
                          Slot::PlaylistMinimize, Slot::PlaylistCd, Slot::PlaylistMemory, Slot::PlaylistAbout,
                          Slot::PlaylistHelp});
    playlist.emplace_back(Slot::PlaylistMarkAll, 3);
    playlist.emplace_back(Slot::PlaylistClearMarks, 3);
    const Slot internal = Slot::InternalBackground;
    const Slot card = Slot::CardBackground;
    return {
        {"player", Slot::PlayerBackground, Slot::PlayerHitMask, Region::Player, {340, 99}, player, QRect(56, 47, 47, 13)},
        {"cd", Slot::CdBackground, Slot::CdHitMask, Region::Cd, {411, 226}, cd, QRect(89, 44, 301, 160)},
        {"playlist", Slot::PlaylistBackground, Slot::PlaylistHitMask, Region::Playlist, {411, 226}, playlist,
         QRect(89, 50, 301, 154)},
        {"internal", internal, At(internal, 1), Region::InternalView, {410, 255}, MemoryKeys(internal),
         QRect(89, 44, 301, 190)},
        {"card", card, At(card, 1), Region::CardView, {410, 255}, MemoryKeys(card), QRect(89, 44, 301, 190)},
    };
}

// Rebuilds a control's rectangle from its position words. For a button, x and y are the low 16
// bits: for the play key, words 52 and 77 with a four-frame picture give (52, 77, width, height /
// 4). The second word is masked as well, because some slots pack two values there, as the time
// digits do with 47 | 47 << 16. For a slider, word 0 packs x low and the track width high: 133 |
// 148 << 16 gives x 133 and width 148, and word 1 is a plain y.
QRect ControlRect(Slot slot, int frames) {
    uint32_t w[2];
    const QPixmap* p = nullptr;
    GetSkinBitmap(Number(slot), &p, nullptr, w);
    if (frames == 0) {
        return QRect(static_cast<int>(w[0] & 0xFFFF), static_cast<int>(w[1]), static_cast<int>(w[0] >> 16), p->height());
    }
    return QRect(static_cast<int>(w[0] & 0xFFFF), static_cast<int>(w[1] & 0xFFFF), p->width(), p->height() / frames);
}

}  // namespace

// Sample points lie inside and outside each shape, including the player's cut corners and edges.
// The memory frame's bounding box is one pixel taller (256) than its views. The CD and playlist
// windows share one shape, and so do the two memory views.
TEST_F(SkinStoreTest, RegionsHaveTheirShapes) {
    struct {
        Region region;
        QPoint at;
        bool inside;
    } cases[] = {
        {Region::Player, {5, 30}, false}, {Region::Player, {300, 5}, true}, {Region::Player, {14, 12}, true}, {Region::Player, {74, 7}, true}, {Region::Player, {100, 7}, false},
        {Region::Player, {0, 38}, false}, {Region::Player, {0, 60}, true}, {Region::Player, {339, 98}, false}, {Region::Player, {170, 98}, true},
        {Region::Cd, {200, 3}, true}, {Region::Cd, {200, 7}, false}, {Region::Cd, {200, 9}, true}, {Region::Cd, {30, 2}, true}, {Region::Cd, {0, 0}, false},
        {Region::MemoryFrame, {200, 7}, false}, {Region::MemoryFrame, {200, 250}, true}, {Region::MemoryFrame, {410, 255}, false},
        {Region::InternalView, {20, 170}, false}, {Region::InternalView, {10, 170}, true}, {Region::InternalView, {409, 254}, true}, {Region::InternalView, {410, 100}, false},
    };
    for (const auto& c : cases) {
        QRegion r;
        GetSkinRegion(Number(c.region), &r);
        EXPECT_EQ(r.contains(c.at), c.inside) << "region " << Number(c.region) << " at " << c.at.x() << "," << c.at.y();
    }
    const QRect bounds[] = {{0, 0, 340, 99}, {0, 0, 411, 226}, {0, 0, 411, 226}, {0, 0, 411, 256}, {0, 0, 410, 255}, {0, 0, 410, 255}};
    for (int n = 0; n < kRegionCount; ++n) {
        QRegion r;
        GetSkinRegion(n, &r);
        EXPECT_EQ(r.boundingRect(), bounds[n]) << n;
    }
    QRegion cd, playlist, internal, card;
    GetSkinRegion(Number(Region::Cd), &cd);
    GetSkinRegion(Number(Region::Playlist), &playlist);
    GetSkinRegion(Number(Region::InternalView), &internal);
    GetSkinRegion(Number(Region::CardView), &card);
    EXPECT_EQ(cd, playlist);
    EXPECT_EQ(internal, card);
}

// GetRegion hands out copies. Changing one copy, or a widget mask set from it, leaves later copies
// whole, and whatever the out held before is replaced rather than merged.
TEST_F(SkinStoreTest, RegionCopiesAreIndependent) {
    QRegion first;
    QRegion second;
    GetSkinRegion(Number(Region::Player), &first);
    GetSkinRegion(Number(Region::Player), &second);
    QWidget window;
    window.resize(340, 99);
    window.setMask(first);
    first -= QRegion(0, 0, 200, 99);
    QRegion third(1, 1, 1, 1);  // whatever the holder had is replaced
    GetSkinRegion(Number(Region::Player), &third);
    EXPECT_EQ(second, third);
    EXPECT_TRUE(third.contains(QPoint(100, 50)));
    EXPECT_FALSE(first.contains(QPoint(100, 50)));
    EXPECT_TRUE(window.mask().contains(QPoint(100, 50)));
}

// A call with every out null must simply return, for all three accessors. Two calls for the same
// slot return the same picture and palette addresses, because the store lends its own objects.
TEST_F(SkinStoreTest, BitmapAccessorSharesPicturesAndSkipsNullOuts) {
    GetSkinBitmap(0, nullptr, nullptr, nullptr);
    GetSkinFont(0, nullptr, nullptr, nullptr, nullptr);
    GetSkinRegion(0, nullptr);

    const QPixmap* a = nullptr;
    const QPixmap* b = nullptr;
    const ui::SkinPalette* pa = nullptr;
    const ui::SkinPalette* pb = nullptr;
    GetSkinBitmap(Number(Slot::PlayerPlay), &a, &pa, nullptr);
    GetSkinBitmap(Number(Slot::PlayerPlay), &b, &pb, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(pa, pb);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isNull());

    struct {
        Slot slot;
        uint32_t word0;
        uint32_t word1;
    } cases[] = {
        {Slot::PlayerBackground, 0, 0},
        {Slot::PlayerFirstMode, 121, 77},
        {Slot::PlayerSeek, 133u | (148u << 16), 67},
        {Slot::PlayerVolume, 176u | (106u << 16), 80},
        {Slot::PlayerTimeDigits, 56u | (85u << 16), 47u | (47u << 16)},
        {Slot::CdClose, 381, 8},
        {Slot::PlaylistAbout, 25, 10},
        {At(Slot::CardBackground, 13), 350, 8},
    };
    for (const auto& c : cases) {
        // The outs start with sentinel values, so that a slot whose words are both 0, like the
        // player background, proves they were actually written.
        uint32_t w[2] = {0xDEAD, 0xBEEF};
        GetSkinBitmap(Number(c.slot), nullptr, nullptr, w);
        EXPECT_EQ(w[0], c.word0) << Number(c.slot);
        EXPECT_EQ(w[1], c.word1) << Number(c.slot);
    }
    // Numbers outside the store leave the outs alone instead of reading past it.
    const QPixmap* untouched = a;
    // 83 is one past the last slot, and -1 is below the first.
    GetSkinBitmap(83, &untouched, nullptr, nullptr);
    GetSkinBitmap(-1, &untouched, nullptr, nullptr);
    EXPECT_EQ(untouched, a);
}

// Every slot except the two empty CD slots yields a picture. Backgrounds and masks match their
// window's size, masks come with an empty palette, and each multi-frame control's height divides
// evenly by its frame count.
TEST_F(SkinStoreTest, EveryPictureHasTheLayoutItsWindowExpects) {
    for (int n = 0; n < kSlotCount; ++n) {
        const QPixmap* p = PictureOf(static_cast<Slot>(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->isNull(), n == Number(Slot::CdEmptyFirst) || n == Number(Slot::CdEmptySecond)) << n;
    }
    for (const Window& w : Windows()) {
        EXPECT_EQ(PictureOf(w.background)->size(), w.size) << w.name;
        EXPECT_EQ(PictureOf(w.mask)->size(), w.size) << w.name;
        const ui::SkinPalette* palette = nullptr;
        GetSkinBitmap(Number(w.mask), nullptr, &palette, nullptr);
        EXPECT_TRUE(palette->IsEmpty()) << "hit masks have no palette";
        for (const auto& [slot, frames] : w.controls) {
            const QPixmap* p = PictureOf(slot);
            if (frames > 0) {
                EXPECT_EQ(p->height() % frames, 0) << w.name << " slot " << Number(slot);
            }
        }
    }
    // Slider thumbs, digit strip, channel picture and play mark.
    uint32_t words[2];
    GetSkinBitmap(Number(Slot::PlayerSeek), nullptr, nullptr, words);
    // The picture width minus the track width held in the high half of word 0 must be even, so the
    // overhang splits equally between the two ends.
    EXPECT_EQ((PictureOf(Slot::PlayerSeek)->width() - static_cast<int>(words[0] >> 16)) % 2, 0);
    EXPECT_GT(PictureOf(Slot::PlayerSeek)->width(), static_cast<int>(words[0] >> 16));
    GetSkinBitmap(Number(Slot::PlayerVolume), nullptr, nullptr, words);
    EXPECT_EQ((PictureOf(Slot::PlayerVolume)->width() - static_cast<int>(words[0] >> 16)) % 2, 0);
    // The digit strip's width divides into 11 equal cells, the channel picture's height into 3
    // rows and the play mark's height into 2.
    EXPECT_EQ(PictureOf(Slot::PlayerTimeDigits)->width() % 11, 0);
    EXPECT_EQ(PictureOf(Slot::PlayerChannels)->height() % 3, 0);
    EXPECT_EQ(PictureOf(Slot::PlayerPlayMark)->height() % 2, 0);
    // The mode button's five pictures are interchangeable.
    for (int mode = 1; mode < 5; ++mode)
        EXPECT_EQ(PictureOf(At(Slot::PlayerFirstMode, mode))->size(), PictureOf(Slot::PlayerFirstMode)->size());
    EXPECT_EQ(PictureOf(Slot::PlayerPause)->size(), PictureOf(Slot::PlayerPlay)->size());
}

// Each control rectangle must stay inside its window, have its centre on the window's shape, and
// overlap no control placed before it in the table.
TEST_F(SkinStoreTest, ControlsFitTheirWindowAndDoNotOverlap) {
    for (const Window& w : Windows()) {
        QRegion shape;
        GetSkinRegion(Number(w.region), &shape);
        std::vector<QRect> placed;
        for (const auto& [slot, frames] : w.controls) {
            const QRect r = ControlRect(slot, frames);
            EXPECT_TRUE(QRect(QPoint(0, 0), w.size).contains(r)) << w.name << " slot " << Number(slot);
            // Each control sits on the window's body, at least at its middle.
            EXPECT_TRUE(shape.contains(r.center())) << w.name << " slot " << Number(slot);
            for (const QRect& other : placed) EXPECT_FALSE(r.intersects(other)) << w.name << " slot " << Number(slot);
            placed.push_back(r);
        }
    }
}

// Every pixel the mask marks for dragging must lie inside the window's shape, and there must be
// more than four mask-widths of them. No pixel of a control rectangle, and none of the three
// checked panel points, may drag. The ASSERTs inside the pixel loops end the test at the first bad
// pixel instead of reporting every one.
TEST_F(SkinStoreTest, HitMasksLetTheBodyDragButNotTheControls) {
    for (const Window& w : Windows()) {
        const QImage mask = PictureOf(w.mask)->toImage();
        QRegion shape;
        GetSkinRegion(Number(w.region), &shape);
        int drag = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                if (ui::IsDragPixel(mask, {x, y})) {
                    ++drag;
                    ASSERT_TRUE(shape.contains(QPoint(x, y))) << w.name << " drags outside its shape at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(drag, mask.width() * 4) << w.name;
        for (const auto& [slot, frames] : w.controls) {
            const QRect r = ControlRect(slot, frames);
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ASSERT_FALSE(ui::IsDragPixel(mask, {x, y})) << w.name << " slot " << Number(slot) << " at " << x << "," << y;
        }
        for (QPoint p : {w.panel.topLeft(), w.panel.center(), w.panel.bottomRight()})
            EXPECT_FALSE(ui::IsDragPixel(mask, p)) << w.name;
    }
    // The player is dragged by its left end and by its jewel.
    const QImage player = PictureOf(Slot::PlayerHitMask)->toImage();
    EXPECT_TRUE(ui::IsDragPixel(player, {4, 70}));
    EXPECT_TRUE(ui::IsDragPixel(player, {14, 12}));
}

// The layout gives heights as negative numbers (-11, -8), and they come back as positive pixel
// sizes. All fonts share black text on RGB(192, 220, 192). box0 packs x low and width high, and
// box1 packs y low and height high; CdAlbum, for example, is at 89, 44 and 301 by 15.
TEST_F(SkinStoreTest, FontsHaveTheirHeightsBoxesAndColours) {
    struct {
        Font n;
        int pixels;
        uint32_t box0;
        uint32_t box1;
    } cases[] = {
        {Font::PlayerTitle, 11, 45u | (227u << 16), 28},
        {Font::PlayerBitRate, 8, 127, 45},
        {Font::PlayerType, 8, 212, 45},
        {Font::CdAlbum, 11, 89u | (301u << 16), 44u | (15u << 16)},
        {Font::PlaylistList, 11, 89u | (301u << 16), 50u | (154u << 16)},
        {Font::InternalTotal, 11, 240u | (150u << 16), 221u | (13u << 16)},
        {Font::CardList, 11, 89u | (301u << 16), 44u | (177u << 16)},
    };
    for (const auto& c : cases) {
        const QFont* font = nullptr;
        // text and back start at 1, so an expected black of 0 proves the colour was written.
        QRgb text = 1;
        QRgb back = 1;
        uint32_t box[2] = {0, 0};
        GetSkinFont(Number(c.n), &font, &text, &back, box);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->pixelSize(), c.pixels) << Number(c.n);
        EXPECT_EQ(font->weight(), QFont::Normal);
        EXPECT_EQ(text, qRgb(0, 0, 0));
        EXPECT_EQ(back, qRgb(192, 220, 192));
        EXPECT_EQ(box[0], c.box0) << Number(c.n);
        EXPECT_EQ(box[1], c.box1) << Number(c.n);
        // A second call returns the same font object, so the store lends its own font.
        const QFont* again = nullptr;
        GetSkinFont(Number(c.n), &again, nullptr, nullptr, nullptr);
        EXPECT_EQ(font, again);
    }
}

namespace {
// A test loader that reports the seek slider missing, and gives every other picture a 4 by 8 red
// pixmap with a one-entry palette.
bool WithoutSeekSlider(resources::Picture id, QPixmap* picture, ui::SkinPalette* palette) {
    if (id == resources::Picture::SeekSlider) return false;
    *picture = QPixmap(4, 8);
    picture->fill(Qt::red);
    palette->entries = {qRgb(255, 0, 0)};
    return true;
}
// A mask loader that returns a null pixmap for every mask.
QPixmap NoMasks(resources::Picture) { return {}; }
}  // namespace

// A false from the picture loader leaves that slot with a null picture and an empty palette, while
// the other slots still load. A null mask leaves the hit mask null, and the regions still build.
// Clear resets IsBuilt and empties the regions.
TEST_F(SkinStoreTest, MissingPicturesLeaveTheirSlotsEmpty) {
    SkinStore store;
    store.Build(&WithoutSeekSlider, &NoMasks);
    const QPixmap* p = nullptr;
    const ui::SkinPalette* palette = nullptr;
    store.GetBitmap(Number(Slot::PlayerSeek), &p, &palette, nullptr);
    EXPECT_TRUE(p->isNull());
    EXPECT_TRUE(palette->IsEmpty());
    store.GetBitmap(Number(Slot::PlayerVolume), &p, &palette, nullptr);
    EXPECT_FALSE(p->isNull());
    EXPECT_EQ(palette->entries.size(), 1u);
    store.GetBitmap(Number(Slot::PlayerHitMask), &p, nullptr, nullptr);
    EXPECT_TRUE(p->isNull());
    // The rest of the store is whole: regions and fonts do not depend on pictures.
    QRegion r;
    store.GetRegion(Number(Region::Player), &r);
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 340, 99));
    // Building again starts from nothing.
    store.Clear();
    EXPECT_FALSE(store.IsBuilt());
    store.GetRegion(Number(Region::Player), &r);
    EXPECT_TRUE(r.isEmpty());
}

namespace {
// Records, in order, every picture id that either loader is asked for; being global, it lasts
// across tests.
std::vector<resources::Picture> asked;
bool CountingPictures(resources::Picture id, QPixmap* picture, ui::SkinPalette*) {
    asked.push_back(id);
    *picture = QPixmap(4, 8);
    return true;
}
QPixmap CountingMasks(resources::Picture id) {
    asked.push_back(id);
    return QPixmap(4, 8);
}
}  // namespace

// Pictures take most of the store's memory and most windows never open: each is read when first
// asked for, once, and only positions need none.
TEST_F(SkinStoreTest, PicturesAreReadWhenFirstAskedFor) {
    // Cleared first, because the list is global and outlives any single test.
    asked.clear();
    SkinStore store;
    store.Build(&CountingPictures, &CountingMasks);
    uint32_t words[2];
    // Asking only for the position words reads no picture.
    store.GetBitmap(Number(Slot::CdBackground), nullptr, nullptr, words);
    EXPECT_TRUE(asked.empty());
    const QPixmap* p = nullptr;
    const ui::SkinPalette* palette = nullptr;
    // Play is asked for twice but read once. The hit mask goes through the mask loader even when
    // only its palette is asked for.
    store.GetBitmap(Number(Slot::PlayerPlay), &p, nullptr, nullptr);
    store.GetBitmap(Number(Slot::PlayerHitMask), nullptr, &palette, nullptr);
    store.GetBitmap(Number(Slot::PlayerPlay), &p, &palette, nullptr);
    EXPECT_EQ(asked, (std::vector{resources::Picture::PlayKey, resources::Picture::PlayerHitMask}));
    EXPECT_EQ(p->size(), QSize(4, 8));
    // After Clear nothing is read until the next Build.
    store.Clear();
    // After Clear, the slot gives a null picture and neither loader is called again, so the count
    // stays at 2.
    store.GetBitmap(Number(Slot::PlayerStop), &p, nullptr, nullptr);
    EXPECT_TRUE(p->isNull());
    EXPECT_EQ(asked.size(), 2u);
}

// The skin-apply helpers take the accessor functions as callbacks and place each control at its
// slot's position: the play key at (52, 77), the mark-all latch at (21, 65), and the seek slider
// at x 133 with the track width 148 unpacked from its word. The button borrows the store's own
// picture pointer. Applying an empty slot fails and leaves the frame size empty.
TEST_F(SkinStoreTest, ControlsTakeTheirSkinElementsByNumber) {
    QWidget window;
    auto* play = new ui::BitmapButton(&window);
    auto* all = new ui::LatchButton(&window);
    auto* seek = new ui::BitmapSlider(&window);
    auto* list = new QWidget(&window);
    ui::ApplySkinShape(&window, Number(Region::Player), Number(Slot::PlayerBackground), &GetSkinRegion, &GetSkinBitmap);
    EXPECT_EQ(window.size(), QSize(340, 99));
    EXPECT_FALSE(window.mask().contains(QPoint(5, 30)));
    EXPECT_TRUE(window.mask().contains(QPoint(300, 5)));

    EXPECT_TRUE(ui::ApplySkinButton(play, Number(Slot::PlayerPlay), &GetSkinBitmap));
    EXPECT_EQ(play->geometry(), QRect(QPoint(52, 77), play->FrameSize()));
    EXPECT_EQ(play->Picture(), PictureOf(Slot::PlayerPlay)) << "the store's own picture, borrowed";
    EXPECT_TRUE(ui::ApplySkinLatch(all, Number(Slot::PlaylistMarkAll), &GetSkinBitmap));
    EXPECT_EQ(all->geometry(), QRect(QPoint(21, 65), all->FrameSize()));
    EXPECT_TRUE(ui::ApplySkinSlider(seek, Number(Slot::PlayerSeek), &GetSkinBitmap));
    EXPECT_EQ(seek->geometry(), QRect(133, 67, 148, PictureOf(Slot::PlayerSeek)->height()));
    EXPECT_EQ(seek->TrackWidth(), 148);
    EXPECT_FALSE(ui::ApplySkinButton(play, Number(Slot::CdEmptyFirst), &GetSkinBitmap)) << "an empty slot";
    EXPECT_TRUE(play->FrameSize().isEmpty());

    // The list takes its rectangle from the font box, 89, 44 at 301 by 177, and its Base and Text
    // colours from the font's back and text colours.
    ui::ApplySkinFont(list, Number(Font::InternalList), &GetSkinFont);
    EXPECT_EQ(list->geometry(), QRect(89, 44, 301, 177));
    EXPECT_EQ(list->font().pixelSize(), 11);
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(192, 220, 192));
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0, 0, 0));
}

// In every slot that has a palette, each fully opaque pixel must be one of the palette's colours,
// and masks and empty slots must have no palette. Slots with an empty palette are skipped, so at
// least six slots with palettes are required for the check to count.
TEST_F(SkinStoreTest, PalettesHoldThePictureColoursAndMasksHaveNone) {
    int withPalette = 0;
    for (int n = 0; n < kSlotCount; ++n) {
        const auto& slot = kBitmapSlots[static_cast<size_t>(n)];
        const QPixmap* picture = nullptr;
        const ui::SkinPalette* palette = nullptr;
        GetSkinBitmap(n, &picture, &palette, nullptr);
        if (slot.mask || slot.picture == resources::Picture::None) {
            EXPECT_TRUE(palette->IsEmpty()) << n;
            continue;
        }
        if (palette->IsEmpty()) continue;
        ++withPalette;
        EXPECT_LE(palette->entries.size(), 256u);
        const std::set<QRgb> entries(palette->entries.begin(), palette->entries.end());
        // Converting to ARGB32 makes pixel() carry alpha, so only fully opaque pixels are checked
        // against the palette.
        const QImage image = picture->toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) == 255) {
                    ASSERT_TRUE(entries.count(qRgb(qRed(p), qGreen(p), qBlue(p)))) << n;
                }
            }
        }
    }
    // The digit strip has few colours, so it comes with its table.
    const ui::SkinPalette* digits = nullptr;
    GetSkinBitmap(Number(Slot::PlayerTimeDigits), nullptr, &digits, nullptr);
    EXPECT_FALSE(digits->IsEmpty());
    EXPECT_GT(withPalette, 5);
}
