/*
 * Draws the built-in skin's keys, sliders and display pictures into a map keyed by
 * resources::Picture, and reports the frame size of each. Keys() is the table for ordinary keys:
 * each row has a frame size, a KeyContent painter from the glyph helpers and a round flag.
 * DrawKeys turns every row into a four-state strip through KeyStrip, then adds the two latching
 * keys, the seven-segment digits, the channel and play-mark pictures and the two sliders.
 * FrameSizeOf answers from the same table, then from OtherFrames and the two slider sizes, so a
 * size changed in one place must still match the picture drawn for it.
 */
#include "resources/generator/Keys.h"

#include <QPainterPath>
#include <cstring>
#include <vector>

#include "resources/generator/Glyphs.h"
#include "resources/generator/Style.h"

namespace zanto::skingen {
namespace {

using KS = KeyState;
using resources::Picture;

// One row of the key table: the picture it fills, the size of one frame, the key face painter
// (nullptr where DrawKeys substitutes a brand plate) and a flag passed unchanged to KeyStrip as
// its last argument.
struct KeyPicture {
    Picture picture;
    QSize frame;
    KeyContent content;
    bool round = false;
};

// The vector is built afresh on each call, so FrameSizeOf and DrawKeys each construct every
// KeyContent closure again. FrameSizeOf takes the first row whose picture matches.
std::vector<KeyPicture> Keys() {
    using namespace glyph;
    using P = Picture;
    return {
        {P::ModeOnceKey, {25, 17}, Mode(0)},
        {P::ModeRepeatKey, {25, 17}, Mode(1)},
        {P::ModeRepeatAllKey, {25, 17}, Mode(2)},
        {P::ModeRandomKey, {25, 17}, Mode(3)},
        {P::ModeRandomRepeatKey, {25, 17}, Mode(4)},
        {P::NextKey, {22, 17}, Next()},
        {P::PauseKey, {22, 17}, Pause()},
        {P::PlayKey, {22, 17}, Play()},
        {P::PreviousKey, {22, 17}, Previous()},
        {P::StopKey, {22, 17}, Stop()},
        {P::OpenKey, {24, 17}, Eject()},
        {P::PlayerCloseKey, {12, 11}, Close(), true},
        {P::PlayerMinimizeKey, {10, 11}, Minimize(), true},
        {P::PlayerHelpKey, {10, 11}, Help(), true},
        {P::ListKey, {28, 14}, Label(QStringLiteral("LIST"), 8)},
        {P::OptionsKey, {28, 14}, Label(QStringLiteral("OPT"), 8)},
        {P::MemoryKey, {28, 14}, Label(QStringLiteral("MEM"), 8)},
        {P::CdKey, {28, 14}, Label(QStringLiteral("CD"), 8)},
        {P::PlayerAboutKey, {36, 12}, nullptr},
        {P::CloseKey, {13, 12}, Close(), true},
        {P::MinimizeKey, {13, 12}, Minimize(), true},
        {P::HelpKey, {13, 12}, Help(), true},
        {P::AboutKey, {48, 14}, nullptr},
        {P::PlayerKey, {62, 16}, Label(QStringLiteral("PLAYER"))},
        {P::EjectKey, {62, 16}, Label(QStringLiteral("EJECT"))},
        {P::PlayListKey, {66, 20}, Label(QStringLiteral("PLAY"), 10)},
        {P::AddKey, {66, 15}, Label(QStringLiteral("ADD"))},
        {P::RemoveKey, {66, 15}, Label(QStringLiteral("REMOVE"))},
        {P::NewListKey, {40, 14}, Label(QStringLiteral("NEW"), 8)},
        {P::OpenListKey, {38, 14}, Label(QStringLiteral("OPEN"), 8)},
        {P::SaveListKey, {36, 14}, Label(QStringLiteral("SAVE"), 8)},
        {P::SaveListAsKey, {44, 14}, Label(QStringLiteral("SAVE AS"), 8)},
        {P::DownloadKey, {66, 16}, Label(QStringLiteral("DOWNLOAD"))},
        {P::OpenFileKey, {66, 16}, Label(QStringLiteral("OPEN"))},
        {P::UploadKey, {66, 16}, Label(QStringLiteral("UPLOAD"))},
        {P::RefreshKey, {66, 16}, Label(QStringLiteral("REFRESH"))},
        {P::DeleteKey, {66, 16}, Label(QStringLiteral("DELETE"))},
        {P::InitializeKey, {66, 16}, Label(QStringLiteral("INITIALIZE"))},
        {P::YesKey, {48, 18}, Label(QStringLiteral("YES"), 10)},
        {P::CancelKey, {48, 18}, Label(QStringLiteral("CANCEL"), 9)},
        {P::NoKey, {48, 18}, Label(QStringLiteral("NO"), 10)},
        {P::OkKey, {48, 18}, Label(QStringLiteral("OK"), 10)},
        {P::RetryKey, {48, 18}, Label(QStringLiteral("RETRY"), 9)},
        {P::AbortKey, {48, 18}, Label(QStringLiteral("ABORT"), 9)},
        {P::IgnoreKey, {48, 18}, Label(QStringLiteral("IGNORE"), 9)},
        {P::AboutOkKey, {48, 18}, Label(QStringLiteral("OK"), 10)},
    };
}

// The brand plate used as the About key: the name in the logo face.
KeyContent Brand(int pixelSize) {
    // Paints the name twice in the same font: first in translucent black one pixel lower as a
    // shadow, then in the ink the strip passes for the state. save and restore keep the font and
    // pen from reaching whatever is painted next.
    return [pixelSize](QPainter& p, const QRectF& r, const QColor& ink) {
        p.save();
        p.setFont(LogoFont(pixelSize));
        p.setPen(QColor(0, 0, 0, 150));
        p.drawText(r.translated(0, 1), Qt::AlignCenter, QStringLiteral("ZANTO"));
        p.setPen(ink);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("ZANTO"));
        p.restore();
    };
}

// Frame sizes of the strips that are not built from Keys(); each must match the picture DrawKeys
// draws for it. The map is static, so it is built once; the TimeDigits frame is one 9 × 13 digit
// cell.
const std::map<Picture, QSize>& OtherFrames() {
    static const std::map<Picture, QSize> frames = {
        {Picture::MarkAllKey, {60, 10}}, {Picture::ClearMarksKey, {60, 10}},  // latching keys
        {Picture::TimeDigits, {kDigitWidth, kDigitHeight}}, {Picture::Channels, {26, 9}}, {Picture::PlayMark, {7, 9}},
    };
    return frames;
}

// Seven-segment digits on the display: glyphs 0 to 9, then a dash for a digit without value.
QImage Digits() {
    // Eleven cells side by side (99 × 13 pixels) on the display colour, so unlit segments show in
    // the ghost colour instead of vanishing.
    QImage image(kDigitWidth * 11, kDigitHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour::kLcd);
    // Segments a b c d e f g as rectangles in a 9 × 13 cell.
    const QRect seg[7] = {{2, 0, 5, 2}, {7, 1, 2, 5}, {7, 7, 2, 5}, {2, 11, 5, 2}, {0, 7, 2, 5}, {0, 1, 2, 5}, {2, 5, 5, 2}};
    // Each string lists the lit segments of one cell; index 10 lights only the middle bar g. For
    // the digit 7, "abc" lights the top bar and both right bars.
    static const char* const kOn[11] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg", "g"};
    QPainter p(&image);
    for (int d = 0; d < 11; ++d) {
        for (int s = 0; s < 7; ++s) {
            // 'a' + s maps segment index 0..6 to the letters a..g, so seg must stay in letter
            // order.
            const bool on = std::strchr(kOn[d], 'a' + s) != nullptr;
            // Cell d starts d * 9 pixels across; digit 3 starts at x 27.
            QRect r = seg[s].translated(d * kDigitWidth, 0);
            // Segments b and c sit at x 7 and shrink from 2 pixels wide to 1. This leaves column 8
            // of every cell unlit, a gap before the next cell's left segments at its column 0.
            r.setWidth(r.width() - (s == 1 || s == 2 ? 1 : 0));
            p.fillRect(r, on ? colour::kLcdInk : colour::kLcdGhost);
        }
    }
    return image;
}

// Channel picture: two rings for several channels, one for one channel, ghosts without an answer.
QImage Channels() {
    // Three 9-row frames stacked, 27 rows in all; FrameSizeOf reports one frame as 26 × 9.
    QImage image(26, 27, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour::kLcd);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int frame = 0; frame < 3; ++frame) {
        const int y = frame * 9;
        // Frame 0 lights only the left ring, frame 1 lights both rings, and frame 2 lights
        // neither.
        const bool left = frame != 2;
        const bool right = frame == 1;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(left ? colour::kLcdInk : colour::kLcdGhost, 1.4));
        p.drawEllipse(QPointF(9.5, y + 4.5), 3.3, 3.3);
        p.setPen(QPen(right ? colour::kLcdInk : colour::kLcdGhost, 1.4));
        p.drawEllipse(QPointF(15.5, y + 4.5), 3.3, 3.3);
    }
    return image;
}

QImage PlayMark() {
    // Two 9-row frames: frame 0 draws the triangle in the ghost colour, frame 1 in ink. Each
    // triangle spans from y = frame * 9 + 1 to frame * 9 + 8.
    QImage image(7, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour::kLcd);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int frame = 0; frame < 2; ++frame) {
        QPainterPath t;
        t.moveTo(1, frame * 9 + 1);
        t.lineTo(6.5, frame * 9 + 4.5);
        t.lineTo(1, frame * 9 + 8);
        t.closeSubpath();
        p.fillPath(t, frame == 1 ? colour::kLcdInk : colour::kLcdGhost);
    }
    return image;
}

QImage LatchKey(const QString& text) {
    // A three-frame strip (normal, latched, disabled) of 60 × 10 frames, the size OtherFrames
    // gives both latching keys.
    return KeyStrip({60, 10}, {KS::kNormal, KS::kLatched, KS::kDisabled},
                    [text](QPainter& p, const QRectF& r, const QColor& ink) {
                        // An indicator lamp left of the label: lit green when latched.
                        const bool lit = ink == colour::kLabelPressed;
                        // The lamp is lit only in frames whose ink equals colour::kLabelPressed,
                        // so it follows the colour KeyStrip hands in for each state. save and
                        // restore keep the antialiasing, pen and font inside this frame.
                        p.save();
                        p.setRenderHint(QPainter::Antialiasing, true);
                        p.setPen(QPen(QColor(0, 0, 0, 180), 1));
                        p.setBrush(lit ? QColor(0x60, 0xff, 0x50) : QColor(0x22, 0x3a, 0x22));
                        p.drawEllipse(QPointF(r.left() + 5, r.center().y()), 2.3, 2.3);
                        p.setFont(LabelFont(8));
                        p.setPen(ink);
                        // The label area starts 10 pixels in, clear of the lamp centred at
                        // r.left() + 5, and is raised by one pixel.
                        p.drawText(r.adjusted(10, -1, 0, 0), Qt::AlignCenter, text);
                        p.restore();
                    });
}

// Slider: the groove (trackWidth wide), then the enabled and the disabled thumb.
QImage Slider(int trackWidth, int thumbWidth, int height) {
    // The seek slider is 148 + 2 * 6 = 160 by 7 and the volume slider 106 + 2 * 8 = 122 by 10, the
    // sizes FrameSizeOf reports for them.
    QImage image(trackWidth + 2 * thumbWidth, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Only the groove is drawn; around it the window's body shows through.
    const int grooveTop = height / 2 - 2;
    // The groove starts half a thumb, less one pixel, from the left and is trackWidth - thumbWidth
    // + 2 wide. For the seek slider that gives x 2 and width 144, with top 7 / 2 - 2 = 1, so it
    // covers rows 1 to 4.
    PaintInset(p, QRect(thumbWidth / 2 - 1, grooveTop, trackWidth - thumbWidth + 2, 4), QColor(0x10, 0x30, 0x14));
    for (int i = 0; i < 2; ++i) {
        // The thumb frames follow the track: for the seek slider at x 148 (normal) and x 154
        // (disabled), each thumbWidth wide and full height.
        const QRect thumb(trackWidth + i * thumbWidth, 0, thumbWidth, height);
        PaintKey(p, thumb, i == 0 ? KS::kNormal : KS::kDisabled,
                 [i](QPainter& q, const QRectF& r, const QColor&) {
                     // A 1-pixel grip down the thumb's centre, inset one pixel at top and bottom.
                     // Its colour comes from the captured i rather than the ink: bright green on
                     // the enabled thumb, dark on the disabled one.
                     q.fillRect(QRectF(r.center().x() - 0.5, r.top() + 1, 1, r.height() - 2),
                                i == 0 ? QColor(0x8c, 0xff, 0x7a) : QColor(0x30, 0x34, 0x38));
                 });
    }
    return image;
}

}  // namespace

// Looks in the key table first, then OtherFrames, then the two sliders. Any other picture gets an
// empty QSize.
QSize FrameSizeOf(Picture picture) {
    for (const KeyPicture& k : Keys()) {
        if (k.picture == picture) {
            return k.frame;
        }
    }
    const auto& others = OtherFrames();
    if (auto it = others.find(picture); it != others.end()) {
        return it->second;
    }
    if (picture == Picture::SeekSlider) {
        return {160, 7};
    }
    if (picture == Picture::VolumeSlider) {
        return {122, 10};
    }
    return {};
}

std::map<Picture, QImage> DrawKeys() {
    std::map<Picture, QImage> out;
    for (const KeyPicture& k : Keys()) {
        KeyContent content = k.content;
        // Both About keys have nullptr content in the table; here they get the brand plate, 8
        // pixels for the player's key and 10 for the other.
        if (k.picture == Picture::PlayerAboutKey) {
            content = Brand(8);
        } else if (k.picture == Picture::AboutKey) {
            content = Brand(10);
        }
        // Every table key gets four frames, in the order normal, pressed, hot, disabled.
        out[k.picture] = KeyStrip(k.frame, {KS::kNormal, KS::kPressed, KS::kHot, KS::kDisabled}, content, k.round);
    }
    out[Picture::MarkAllKey] = LatchKey(QStringLiteral("ALL"));
    out[Picture::ClearMarksKey] = LatchKey(QStringLiteral("CLEAR"));
    out[Picture::TimeDigits] = Digits();
    out[Picture::Channels] = Channels();
    out[Picture::PlayMark] = PlayMark();
    // These track and thumb widths make each whole strip match the slider sizes in FrameSizeOf.
    out[Picture::SeekSlider] = Slider(148, 6, 7);
    out[Picture::VolumeSlider] = Slider(106, 8, 10);
    return out;
}

}  // namespace zanto::skingen
