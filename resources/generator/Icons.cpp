/*
 * Paints the program's icons in code with QPainter and collects them into a map keyed by
 * resources::Icon. Every icon goes through Draw, which supplies a square, transparent, antialiased
 * canvas. Note, Chip and Lamp are shapes on a 16-unit grid that several row icons reuse with
 * different colours or overlays. DrawIcons calls DrawProgramIcon at 32 pixels for the Program
 * entry and builds each 16 × 16 row icon inline.
 */
#include "resources/generator/Icons.h"

#include <QPainterPath>
#include <QRadialGradient>

#include "resources/generator/Style.h"

namespace zanto::skingen {
namespace {

// Gives a size × size premultiplied ARGB image cleared to transparent, so whatever the callback
// leaves unpainted stays see-through; the callback draws in pixel units with antialiasing already
// on.
QImage Draw(int size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    draw(p);
    return image;
}

// Two note heads with stems rising from their right sides, joined by a slanted beam polygon from
// (6.5, 2.5) to (14.8, 1). There is no pen, so the whole shape is flat ink in the caller's colour.
void Note(QPainter& p, QColor ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF(2.5, 10.5, 5, 4));
    p.drawEllipse(QRectF(9.5, 9, 5, 4));
    p.drawRect(QRectF(6.5, 2.5, 1.3, 10));
    p.drawRect(QRectF(13.5, 1, 1.3, 10));
    p.drawPolygon(QPolygonF({QPointF(6.5, 2.5), QPointF(14.8, 1), QPointF(14.8, 3.5), QPointF(6.5, 5)}));
}

// A rounded body from x 1.5 to 14.5 with four pins above and four below at x 3.5, 6.5, 9.5 and
// 12.5 (i * 3 apart). Body and pins share the same dark pen; only the fill comes from the caller.
void Chip(QPainter& p, QColor fill) {
    p.setPen(QPen(QColor(0x20, 0x24, 0x28), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 1.5, 1.5);
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(3.5 + i * 3, 1.5), QPointF(3.5 + i * 3, 3.5));
        p.drawLine(QPointF(3.5 + i * 3, 13.5), QPointF(3.5 + i * 3, 15));
    }
}

// A lamp 9 units across whose radial gradient is brightest near (7, 6): green when marked, grey
// otherwise. When current, an amber triangle from x 11 to 16 overlaps the lamp's right edge and
// reaches the icon's edge. Pen and brush are left set afterwards.
void Lamp(QPainter& p, bool marked, bool current) {
    QRadialGradient g(QPointF(7, 6), 7);
    g.setColorAt(0, marked ? QColor(0xc0, 0xff, 0xb0) : QColor(0x70, 0x78, 0x80));
    g.setColorAt(1, marked ? QColor(0x10, 0x90, 0x20) : QColor(0x30, 0x34, 0x38));
    p.setPen(QPen(QColor(0x10, 0x12, 0x14), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(2.5, 3.5, 9, 9));
    if (current) {
        QPainterPath t;
        t.moveTo(11, 4);
        t.lineTo(16, 8);
        t.lineTo(11, 12);
        t.closeSubpath();
        p.fillPath(t, QColor(0xff, 0xb0, 0x20));
        p.setPen(QPen(QColor(0x40, 0x20, 0x00), 0.8));
        p.drawPath(t);
    }
}

}  // namespace

QImage DrawProgramIcon(int size) {
    // Drawn on a 32-unit grid and scaled, so every size shows the same player.
    return Draw(size, [size](QPainter& p) {
        // At size 16 the factor is 0.5, so the case drawn from 3.5 to 28.5 lands between 1.75 and
        // 14.25.
        p.scale(size / 32.0, size / 32.0);
        QPainterPath body;
        body.addRoundedRect(QRectF(3.5, 1.5, 25, 29), 5, 5);
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, colour::kMetalTop);
        g.setColorAt(1, colour::kMetalBottom);
        p.setPen(QPen(colour::kEdgeDark, 1));
        p.setBrush(g);
        p.drawPath(body);
        p.setBrush(colour::kLcd);
        p.drawRect(QRectF(7.5, 5.5, 17, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x60, 0xe0, 0x50));
        p.drawEllipse(QPointF(16, 22), 4.5, 4.5);
    });
}

// Each key is assigned once, so the map holds ten images: the 32-pixel program icon and nine 16 ×
// 16 row icons.
std::map<resources::Icon, QImage> DrawIcons() {
    using resources::Icon;
    std::map<Icon, QImage> out;
    out[Icon::Program] = DrawProgramIcon(32);
    // Player-memory rows: a song, a data file, an unfinished transfer, a waiting file, a web file.
    out[Icon::StoredSong] = Draw(16, [](QPainter& p) { Note(p, QColor(0x18, 0x70, 0x28)); });
    out[Icon::StoredData] = Draw(16, [](QPainter& p) {
        p.setPen(QPen(QColor(0x30, 0x34, 0x3a), 1));
        p.setBrush(QColor(0xf4, 0xf6, 0xf8));
        // A page with its top-right corner cut from (10, 1.5) to (13.5, 5); the loop below adds
        // text lines at y 6.5, 8.5, 10.5 and 12.5.
        p.drawPolygon(QPolygonF({QPointF(3.5, 1.5), QPointF(10, 1.5), QPointF(13.5, 5), QPointF(13.5, 14.5), QPointF(3.5, 14.5)}));
        for (int y = 6; y <= 12; y += 2) {
            p.drawLine(QPointF(5.5, y + 0.5), QPointF(11.5, y + 0.5));
        }
    });
    out[Icon::Incomplete] = Draw(16, [](QPainter& p) {
        Note(p, QColor(0x70, 0x74, 0x78));
        p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
        // The red strike runs corner to corner and is drawn after the grey note, so it lies on
        // top.
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
    });
    out[Icon::Waiting] = Draw(16, [](QPainter& p) {
        Chip(p, QColor(0x38, 0x3e, 0x46));
        p.setPen(QPen(QColor(0x40, 0xe0, 0x40), 2));
        // A down arrow: a shaft from y 4 to 11 and two strokes meeting at its tip (8, 11), drawn
        // over the chip.
        p.drawLine(QPointF(8, 4), QPointF(8, 11));
        p.drawLine(QPointF(5, 8), QPointF(8, 11));
        p.drawLine(QPointF(11, 8), QPointF(8, 11));
    });
    out[Icon::WebFile] = Draw(16, [](QPainter& p) {
        p.setPen(QPen(QColor(0x20, 0x50, 0x90), 1.2));
        p.setBrush(QColor(0xa8, 0xd0, 0xf0));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        // With the brush cleared, only the outline of this narrower ellipse is drawn over the
        // filled disc; together with the horizontal line it marks a meridian and an equator.
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    });
    // Playlist rows: not marked, not marked and current, marked, marked and current.
    out[Icon::Unmarked] = Draw(16, [](QPainter& p) { Lamp(p, false, false); });
    // The four playlist icons cover every combination of Lamp's two flags.
    out[Icon::UnmarkedCurrent] = Draw(16, [](QPainter& p) { Lamp(p, false, true); });
    out[Icon::Marked] = Draw(16, [](QPainter& p) { Lamp(p, true, false); });
    out[Icon::MarkedCurrent] = Draw(16, [](QPainter& p) { Lamp(p, true, true); });
    return out;
}

}  // namespace zanto::skingen
