#include "resources/generator/Backgrounds.h"

#include <QPainterPath>
#include <QRadialGradient>
#include <vector>

#include "resources/generator/Keys.h"
#include "resources/generator/Style.h"
#include "zantodesk/skin/SkinLayout.h"
#include "zantodesk/skin/SkinRegions.h"

namespace zanto::skingen {
namespace {

using resources::Picture;

using resources::Number;
using resources::Region;
using resources::Slot;

// The controls of a window (its slots from first up to end) as rectangles; sliders and digits
// included, backgrounds, masks and the pictures on the display left out.
std::vector<QRect> ControlRects(Slot first, int end) {
    std::vector<QRect> rects;
    for (int n = Number(first); n < end; ++n) {
        const skin::BitmapSlot& s = skin::kBitmapSlots[static_cast<size_t>(n)];
        if (s.picture == Picture::None || s.mask || (s.at.x == 0 && s.at.y == 0)) {
            continue;
        }
        if (s.trackWidth != 0) {
            rects.push_back(QRect(s.at.x, s.at.y, s.trackWidth, FrameSizeOf(s.picture).height()));
        } else if (s.picture == Picture::TimeDigits) {
            // The whole time display, colon included: a click there switches the time shown.
            rects.push_back(QRect(s.at.x, s.at.y, s.seconds.x + 2 * kDigitWidth - s.at.x, kDigitHeight));
        } else if (s.picture == Picture::Channels || s.picture == Picture::PlayMark) {
            continue;  // part of the display
        } else {
            rects.push_back(QRect(QPoint(s.at.x, s.at.y), FrameSizeOf(s.picture)));
        }
    }
    return rects;
}

// Black where the window may be dragged: the body less its controls and text panels.
QImage HitMask(QSize size, const QRegion& body, const std::vector<QRect>& keepOut) {
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setClipRegion(body);
    p.fillRect(mask.rect(), Qt::black);
    p.setClipping(false);
    for (const QRect& r : keepOut) {
        p.fillRect(r, Qt::white);
    }
    return mask;
}

// A small bolt head, for the look of a case held by screws.
void Screw(QPainter& p, QPointF at) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient g(at - QPointF(0.8, 0.8), 3);
    g.setColorAt(0, QColor(0xc8, 0xcf, 0xd6));
    g.setColorAt(1, QColor(0x3a, 0x3f, 0x45));
    p.setPen(QPen(colour::kEdgeDark, 0.8));
    p.setBrush(g);
    p.drawEllipse(at, 2.4, 2.4);
    p.setPen(QPen(QColor(0x22, 0x25, 0x29), 0.9));
    p.drawLine(at + QPointF(-1.4, 1.4), at + QPointF(1.4, -1.4));
    p.restore();
}

QImage PlayerBackground() {
    const QRegion body = skin::BuildSkinRegion(Region::Player);
    QImage image(340, 99, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    PaintMetal(image, body, Number(Picture::PlayerBackground));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The jewel at the top-left corner.
    QRadialGradient jewel(QPointF(11, 9), 12);
    jewel.setColorAt(0, QColor(0x9c, 0xff, 0x8a));
    jewel.setColorAt(0.45, QColor(0x2a, 0x9a, 0x30));
    jewel.setColorAt(1, QColor(0x08, 0x2a, 0x0c));
    p.setPen(QPen(colour::kEdgeDark, 1));
    p.setBrush(jewel);
    p.drawEllipse(QRectF(5.5, 3.5, 17, 17));
    p.setRenderHint(QPainter::Antialiasing, false);
    // The display.
    PaintInset(p, QRect(38, 23, 242, 41), colour::kLcd);
    // The colon between minutes and seconds.
    p.fillRect(QRect(78, 50, 2, 2), colour::kLcdInk);
    p.fillRect(QRect(78, 55, 2, 2), colour::kLcdInk);
    // Grooves around the transport keys and the side keys.
    PaintInset(p, QRect(26, 75, 149, 21), QColor(0x25, 0x29, 0x2e));
    PaintInset(p, QRect(295, 25, 32, 49), QColor(0x25, 0x29, 0x2e));
    PaintEngraved(p, QRect(12, 64, 120, 11), QStringLiteral("KP50  DIGITAL AUDIO"), LabelFont(8), Qt::AlignLeft | Qt::AlignVCenter);
    Screw(p, QPointF(8, 90));
    Screw(p, QPointF(332, 90));
    Screw(p, QPointF(332, 49));
    return image;
}

// The large windows: body, brand, title and the text panel.
QImage LargeBackground(Region region, QSize size, const QString& title, const QRect& panel, int seed) {
    const QRegion body = skin::BuildSkinRegion(region);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    PaintMetal(image, body, seed);
    QPainter p(&image);
    PaintInset(p, panel, colour::kLcd);
    PaintEngraved(p, QRect(95, 12, 210, 16), title, LogoFont(12), Qt::AlignCenter);
    // The left column of keys sits in a groove.
    PaintInset(p, QRect(10, 36, 76, panel.bottom() - 36 - 14), QColor(0x25, 0x29, 0x2e));
    Screw(p, QPointF(8, size.height() - 9));
    Screw(p, QPointF(size.width() - 9, size.height() - 9));
    return image;
}

QImage CdBackground() {
    QImage image = LargeBackground(Region::Cd, {411, 226}, QStringLiteral("CD TRACKS"), QRect(86, 41, 307, 166),
                                   Number(Picture::CdBackground));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A disc in the left groove.
    const QPointF c(48, 62);
    QRadialGradient g(c, 22);
    g.setColorAt(0, QColor(0xe8, 0xec, 0xf0));
    g.setColorAt(0.5, QColor(0x9a, 0xb8, 0xd0));
    g.setColorAt(0.8, QColor(0xc8, 0xa8, 0xd8));
    g.setColorAt(1, QColor(0x70, 0x78, 0x88));
    p.setPen(QPen(colour::kEdgeDark, 1));
    p.setBrush(g);
    p.drawEllipse(c, 21, 21);
    p.setBrush(QColor(0x30, 0x34, 0x3a));
    p.drawEllipse(c, 4, 4);
    return image;
}

QImage PlaylistBackground() {
    QImage image = LargeBackground(Region::Playlist, {411, 226}, QString(), QRect(86, 47, 307, 160),
                                   Number(Picture::PlaylistBackground));
    QPainter p(&image);
    PaintEngraved(p, QRect(262, 19, 80, 16), QStringLiteral("PLAYLIST"), LogoFont(12), Qt::AlignCenter);
    PaintPrinted(p, QRect(14, 50, 70, 12), QStringLiteral("MARK"), LabelFont(8), Qt::AlignCenter);
    return image;
}

QImage MemoryBackground(bool card) {
    // The view fills the frame, so it carries the frame's shape in its picture.
    QImage image = LargeBackground(Region::MemoryFrame, {410, 255},
                                   card ? QStringLiteral("MEMORY CARD") : QStringLiteral("INTERNAL MEMORY"),
                                   QRect(86, 41, 307, 197),
                                   Number(card ? Picture::CardMemoryBackground : Picture::InternalMemoryBackground));
    QPainter p(&image);
    // The frame's status lamp shows through the opening below the keys.
    PaintInset(p, QRect(16, 160, 51, 29), QColor(0x0c, 0x14, 0x10));
    PaintPrinted(p, QRect(12, 148, 60, 11), card ? QStringLiteral("CARD") : QStringLiteral("FLASH"), LabelFont(8), Qt::AlignCenter);
    return image;
}

// The message box background: a 4 × 3 grid of cells (the bottom row 40 high) for tiling.
QImage MessageTiles() {
    QImage image(132, 106, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Each edge cell carries a part of a 99 × 106 framed glass box; the fourth top cell an ornament.
    // Middle cells repeat in both directions, so nothing in them changes from top to bottom.
    QImage box(99, 106, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::transparent);
    PaintMetal(box, QRegion(0, 0, 99, 106), Number(Picture::MessageBoxTiles), true);
    {
        QPainter g(&box);
        const QRect glass(7, 7, 85, 85 - 40 + 33 - 7 + 1);
        const QColor deep(0x08, 0x16, 0x10);
        g.fillRect(glass, deep);
        QLinearGradient sheen(0, 7, 0, 33);
        sheen.setColorAt(0, QColor(0x1c, 0x34, 0x28));
        sheen.setColorAt(1, deep);
        g.fillRect(QRect(7, 7, 85, 26), sheen);
        g.setPen(colour::kEdgeDark);
        g.drawLine(6, 6, 92, 6);
        g.drawLine(6, 6, 6, glass.bottom() + 1);
        g.drawLine(92, 6, 92, glass.bottom() + 1);
        g.setPen(QColor(0x9a, 0xa3, 0xad));
        g.drawLine(6, glass.bottom() + 1, 92, glass.bottom() + 1);
    }
    p.drawImage(0, 0, box);
    // Ornament cell: an amber lamp with an exclamation mark on the top rail.
    p.drawImage(QRect(99, 0, 33, 33), box, QRect(33, 0, 33, 33));
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient lamp(QPointF(114.5, 3.5), 6);
    lamp.setColorAt(0, QColor(0xff, 0xe8, 0x90));
    lamp.setColorAt(0.6, colour::kAmber);
    lamp.setColorAt(1, QColor(0x80, 0x40, 0x00));
    p.setPen(QPen(colour::kEdgeDark, 1));
    p.setBrush(lamp);
    p.drawRoundedRect(QRectF(106.5, 0.5, 19, 6), 3, 3);
    return image;
}

QImage AboutBackground() {
    QImage image(316, 184, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    PaintMetal(image, QRegion(0, 0, 316, 184), Number(Picture::AboutBackground));
    QPainter p(&image);
    PaintGlass(p, QRect(8, 28, 300, 116));
    p.setPen(colour::kEdgeDark);
    p.drawRect(QRect(7, 27, 301, 117));
    PaintEngraved(p, QRect(0, 4, 316, 22), QStringLiteral("ZANTO  KP50"), LogoFont(16), Qt::AlignCenter);
    return image;
}

QImage CreditsBackdrop() {
    QImage image(282, 110, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    PaintGlass(p, image.rect());
    p.setPen(QColor(0x20, 0x60, 0x30, 90));
    for (int y = 0; y < 110; y += 4) {
        p.drawLine(0, y, 281, y);
    }
    return image;
}

// Transfer dialogs: glass with a symbol on the right.
QImage DialogBackground(int kind) {
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    PaintMetal(image, QRegion(0, 0, 300, 120), Number(Picture::DownloadDialogBackground) + kind);
    QPainter p(&image);
    PaintGlass(p, QRect(8, 8, 284, 104));
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF chip(238, 38, 40, 28);
    p.setPen(QPen(QColor(0x60, 0xd0, 0x60), 1.2));
    p.setBrush(QColor(0x10, 0x30, 0x18));
    p.drawRoundedRect(chip, 2, 2);
    for (int i = 0; i < 6; ++i) {
        p.drawLine(QPointF(242 + i * 6.5, 66), QPointF(242 + i * 6.5, 70));
        p.drawLine(QPointF(242 + i * 6.5, 34), QPointF(242 + i * 6.5, 38));
    }
    QPainterPath arrow;
    if (kind == 0) {  // download: into the chip
        arrow.moveTo(258, 12); arrow.lineTo(258, 28);
        arrow.moveTo(252, 22); arrow.lineTo(258, 28); arrow.lineTo(264, 22);
    } else if (kind == 1) {  // upload: out of the chip
        arrow.moveTo(258, 28); arrow.lineTo(258, 12);
        arrow.moveTo(252, 18); arrow.lineTo(258, 12); arrow.lineTo(264, 18);
    } else {  // initialize: a sweep across the chip
        arrow.addEllipse(QPointF(258, 52), 7, 7);
    }
    p.setPen(QPen(colour::kGreen, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    return image;
}

}  // namespace

std::map<Picture, QImage> DrawBackgrounds() {
    std::map<Picture, QImage> out;
    out[Picture::PlayerBackground] = PlayerBackground();
    out[Picture::CdBackground] = CdBackground();
    out[Picture::PlaylistBackground] = PlaylistBackground();
    out[Picture::InternalMemoryBackground] = MemoryBackground(false);
    out[Picture::CardMemoryBackground] = MemoryBackground(true);
    out[Picture::MessageBoxTiles] = MessageTiles();
    out[Picture::AboutBackground] = AboutBackground();
    out[Picture::CreditsBackdrop] = CreditsBackdrop();
    out[Picture::DownloadDialogBackground] = DialogBackground(0);
    out[Picture::UploadDialogBackground] = DialogBackground(1);
    out[Picture::InitializeDialogBackground] = DialogBackground(2);

    // Each window's slots run from its background to the next window's background.
    out[Picture::PlayerHitMask] = HitMask({340, 99}, skin::BuildSkinRegion(Region::Player),
                                          ControlRects(Slot::PlayerBackground, Number(Slot::CdBackground)));
    auto withPanel = [](std::vector<QRect> rects, QRect panel) {
        rects.push_back(panel);
        return rects;
    };
    out[Picture::CdHitMask] =
        HitMask({411, 226}, skin::BuildSkinRegion(Region::Cd),
                withPanel(ControlRects(Slot::CdBackground, Number(Slot::PlaylistBackground)), QRect(86, 41, 307, 166)));
    out[Picture::PlaylistHitMask] =
        HitMask({411, 226}, skin::BuildSkinRegion(Region::Playlist),
                withPanel(ControlRects(Slot::PlaylistBackground, Number(Slot::InternalBackground)), QRect(86, 47, 307, 160)));
    out[Picture::InternalMemoryHitMask] =
        HitMask({410, 255}, skin::BuildSkinRegion(Region::InternalView),
                withPanel(ControlRects(Slot::InternalBackground, Number(Slot::CardBackground)), QRect(86, 41, 307, 197)));
    out[Picture::CardMemoryHitMask] =
        HitMask({410, 255}, skin::BuildSkinRegion(Region::CardView),
                withPanel(ControlRects(Slot::CardBackground, resources::kSlotCount), QRect(86, 41, 307, 197)));
    return out;
}

}  // namespace zanto::skingen
