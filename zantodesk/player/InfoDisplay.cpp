/*
 * Keeps the player's information-area state and paints it from skin elements, fetched through the
 * bitmap and font callbacks on every use rather than stored. Each element is placed by two 32-bit
 * words whose low and high 16-bit halves hold coordinates and, for the title, the box width. Only
 * the title is pre-rendered: its text is drawn once into titlePicture_, and Paint copies a
 * box-wide window of that picture starting at drawOffset_, which the marquee advances. The
 * rectangle methods give the view the areas to repaint after a change.
 */
#include "zantodesk/player/InfoDisplay.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "zantodesk/player/TimeText.h"

namespace zanto::player {

namespace {

// Split a skin word into its 16-bit halves. For example, 0x00C80010 gives Low 16 and High 200.
int Low(uint32_t word) { return static_cast<int>(word & 0xFFFF); }
int High(uint32_t word) { return static_cast<int>(word >> 16); }

// One font element as the skin callback fills it: box[0] holds x (low) and width (high), and
// box[1] holds y (low).
struct FontInfo {
    const QFont* font = nullptr;
    QRgb text = 0;
    QRgb back = 0;
    uint32_t box[2] = {0, 0};
};

// Without a font callback, the result has a null font and zero colours, and callers then fall back
// to a default QFont.
FontInfo Font(ui::SkinFontProc fonts, int n) {
    FontInfo f;
    if (fonts != nullptr) fonts(n, &f.font, &f.text, &f.back, f.box);
    return f;
}

// The words are zeroed first so that a missing callback still leaves defined coordinates; a null
// or empty pixmap returns nullptr, so callers skip drawing.
const QPixmap* Bitmap(ui::SkinBitmapProc bitmaps, int n, uint32_t words[2]) {
    const QPixmap* picture = nullptr;
    words[0] = words[1] = 0;
    if (bitmaps != nullptr) bitmaps(n, &picture, nullptr, words);
    return picture != nullptr && !picture->isNull() ? picture : nullptr;
}

}  // namespace

InfoDisplay::InfoDisplay(ui::SkinBitmapProc bitmaps, ui::SkinFontProc fonts) : bitmaps_(bitmaps), fonts_(fonts) { Reset(); }

void InfoDisplay::Reset() {
    title_.clear();
    duration_.clear();
    time_ = QString::fromLatin1(kNoTime);
    bitRate_.clear();
    sampleRate_.clear();
    type_.clear();
    channel_ = kChannelUnknown;
    playMark_ = 0;
    RenderTitle(QString());
}

void InfoDisplay::SetTitle(const QString& title) {
    title_ = title;
    duration_.clear();
    RenderTitle(title_);
}

void InfoDisplay::SetDurationText(const QString& duration) {
    if (duration == duration_) return;
    duration_ = duration;
    RenderTitle(title_ + QStringLiteral(" (") + duration_ + QStringLiteral(")"));
}

// The picture is never narrower than the title box, so the copy in Paint always has pixels to
// take; it is also at least 1×1, so it stays valid when the text or font is empty.
void InfoDisplay::RenderTitle(const QString& text) {
    const FontInfo f = Font(fonts_, kTitleFont);
    const int boxWidth = High(f.box[0]);
    QFont font = f.font != nullptr ? *f.font : QFont();
    const QFontMetrics metrics(font);
    const int width = std::max(metrics.horizontalAdvance(text), boxWidth);
    QPixmap picture(std::max(width, 1), std::max(metrics.height(), 1));
    picture.fill(QColor(f.back));
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(QColor(f.text));
    p.drawText(QRect(0, 0, picture.width(), picture.height()), Qt::AlignLeft | Qt::AlignTop, text);
    p.end();
    titlePicture_ = picture;
    marquee_.SetWidths(picture.width(), boxWidth);
    // The offset goes back to the start only when the marquee reports step 0 for the new widths;
    // otherwise the current scroll is kept.
    if (marquee_.Step() == 0) drawOffset_ = 0;
}

QRect InfoDisplay::TitleRect() const {
    const FontInfo f = Font(fonts_, kTitleFont);
    return QRect(Low(f.box[0]), Low(f.box[1]), High(f.box[0]), titlePicture_.height());
}

// The minutes position comes from the low halves and the seconds position from the high halves;
// each group is two glyphs wide, with glyph width equal to the strip width divided by
// kDigitGlyphs. The result is the bounding rectangle of both groups.
QRect InfoDisplay::DigitsRect() const {
    uint32_t w[2];
    const QPixmap* strip = Bitmap(bitmaps_, kDigitsBitmap, w);
    if (strip == nullptr) return {};
    const int glyph = strip->width() / kDigitGlyphs;
    return QRect(Low(w[0]), Low(w[1]), 2 * glyph, strip->height()) | QRect(High(w[0]), High(w[1]), 2 * glyph, strip->height());
}

// Unlike DigitsRect, this keeps the two groups as separate areas, so the gap between minutes and
// seconds does not count as a hit.
QRegion InfoDisplay::DigitsHitArea() const {
    uint32_t w[2];
    const QPixmap* strip = Bitmap(bitmaps_, kDigitsBitmap, w);
    if (strip == nullptr) return {};
    const int glyph = strip->width() / kDigitGlyphs;
    return QRegion(Low(w[0]), Low(w[1]), 2 * glyph, strip->height()) + QRegion(High(w[0]), High(w[1]), 2 * glyph, strip->height());
}

QRect InfoDisplay::TextsRect() const {
    QRect r;
    for (int n : {kBitRateFont, kSampleRateFont, kTypeFont}) {
        const FontInfo f = Font(fonts_, n);
        const QFontMetrics m(f.font != nullptr ? *f.font : QFont());
        // Wide enough for any text the field shows ("320KBps", "44.1KHz", four letters).
        r |= QRect(Low(f.box[0]), Low(f.box[1]), m.horizontalAdvance(QStringLiteral("00000KBps")), m.height());
    }
    return r;
}

// Each bitmap adds its whole pixmap size, which covers every stacked frame and not only the one
// painted.
QRect InfoDisplay::MarksRect() const {
    QRect r;
    for (int n : {kChannelBitmap, kPlayMarkBitmap}) {
        uint32_t w[2];
        if (const QPixmap* p = Bitmap(bitmaps_, n, w)) r |= QRect(QPoint(Low(w[0]), Low(w[1])), p->size());
    }
    return r;
}

void InfoDisplay::PaintText(QPainter& painter, int font, const QString& text) const {
    if (text.isEmpty()) return;
    const FontInfo f = Font(fonts_, font);
    const QFont qfont = f.font != nullptr ? *f.font : QFont();
    const QFontMetrics m(qfont);
    const QRect box(Low(f.box[0]), Low(f.box[1]), m.horizontalAdvance(text), m.height());
    painter.fillRect(box, QColor(f.back));
    painter.setFont(qfont);
    painter.setPen(QColor(f.text));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

// Frames are stacked vertically and split evenly. For a 30-pixel strip with 3 frames, h is 10, and
// frame 2 is taken from y 20.
void InfoDisplay::PaintFrame(QPainter& painter, int bitmap, int frame, int frames) const {
    uint32_t w[2];
    const QPixmap* p = Bitmap(bitmaps_, bitmap, w);
    if (p == nullptr) return;
    const int h = p->height() / frames;
    painter.drawPixmap(QPoint(Low(w[0]), Low(w[1])), *p, QRect(0, frame * h, p->width(), h));
}

// Glyphs are drawn left to right from the minutes position; the colon draws nothing and moves the
// pen to the seconds position. Characters above 127 are sent to DigitGlyph as '?'.
void InfoDisplay::PaintDigits(QPainter& painter) const {
    uint32_t w[2];
    const QPixmap* strip = Bitmap(bitmaps_, kDigitsBitmap, w);
    if (strip == nullptr) return;
    const int glyph = strip->width() / kDigitGlyphs;
    QPoint at(Low(w[0]), Low(w[1]));
    for (QChar c : time_) {
        if (c == QLatin1Char(':')) {
            at = QPoint(High(w[0]), High(w[1]));
            continue;
        }
        const int g = DigitGlyph(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?');
        painter.drawPixmap(at, *strip, QRect(g * glyph, 0, glyph, strip->height()));
        at.rx() += glyph;
    }
}

void InfoDisplay::Paint(QPainter& painter) const {
    const QRect title = TitleRect();
    painter.drawPixmap(title.topLeft(), titlePicture_, QRect(drawOffset_, 0, title.width(), title.height()));
    PaintText(painter, kBitRateFont, bitRate_);
    PaintText(painter, kSampleRateFont, sampleRate_);
    PaintText(painter, kTypeFont, type_);
    PaintFrame(painter, kChannelBitmap, channel_, 3);
    PaintFrame(painter, kPlayMarkBitmap, playMark_, 2);
    PaintDigits(painter);
}

}  // namespace zanto::player
