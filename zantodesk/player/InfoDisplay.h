#pragma once
// The player's information area: title line (rendered once per text into a picture and scrolled
// by copying), duration text, time digits, bit rate, sample rate and type texts, channel picture
// and play mark. It keeps the state and paints it from the skin; the view only says which parts
// changed and repaints their rectangles.
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QString>

#include "common/ui/SkinCallbacks.h"
#include "resources/ResourceIds.h"
#include "zantodesk/player/TitleMarquee.h"

class QPainter;

namespace zanto::player {

class InfoDisplay {
public:
    // Skin elements of the area.
    static constexpr int kTitleFont = resources::Number(resources::Font::PlayerTitle);
    static constexpr int kBitRateFont = resources::Number(resources::Font::PlayerBitRate);
    static constexpr int kSampleRateFont = resources::Number(resources::Font::PlayerSampleRate);
    static constexpr int kTypeFont = resources::Number(resources::Font::PlayerType);
    static constexpr int kDigitsBitmap = resources::Number(resources::Slot::PlayerTimeDigits);
    static constexpr int kChannelBitmap = resources::Number(resources::Slot::PlayerChannels);
    static constexpr int kPlayMarkBitmap = resources::Number(resources::Slot::PlayerPlayMark);
    enum Channel { kOneChannel = 0, kSeveralChannels = 1, kChannelUnknown = 2 };

    InfoDisplay(ui::SkinBitmapProc bitmaps, ui::SkinFontProc fonts);

    // Title blank, texts empty, time "##:##", channel unknown, play mark off.
    void Reset();
    // A new title: rendered again; the duration text is forgotten.
    void SetTitle(const QString& title);
    // Renders "title (duration)" when the text differs from the one shown, keeping the scroll.
    void SetDurationText(const QString& duration);
    void SetTimeText(const QString& time) { time_ = time; }
    void SetBitRate(const QString& kbps) { bitRate_ = kbps.isEmpty() ? QString() : kbps + QStringLiteral("KBps"); }
    void SetSampleRate(const QString& khz) { sampleRate_ = khz.isEmpty() ? QString() : khz + QStringLiteral("KHz"); }
    void SetType(const QString& type) { type_ = type; }
    void SetChannel(int frame) { channel_ = frame; }
    void SetPlayMark(int on) { playMark_ = on; }
    // One tick of the title scroll; restart goes back to the start first.
    void ScrollTitle(bool restart) { drawOffset_ = marquee_.Tick(restart); }
    void RestartScroll() {
        marquee_.Restart();
        drawOffset_ = 0;
    }

    const QString& Title() const { return title_; }
    const QString& DurationText() const { return duration_; }
    const QString& TimeText() const { return time_; }
    const QString& BitRateText() const { return bitRate_; }
    const QString& SampleRateText() const { return sampleRate_; }
    const QString& TypeText() const { return type_; }
    int Channel() const { return channel_; }
    int PlayMark() const { return playMark_; }
    const TitleMarquee& Marquee() const { return marquee_; }
    int TitleDrawOffset() const { return drawOffset_; }
    const QPixmap& TitlePicture() const { return titlePicture_; }

    // Where each part is drawn, in window coordinates.
    QRect TitleRect() const;
    QRect DigitsRect() const;
    QRect TextsRect() const;
    QRect MarksRect() const;
    // The minutes and the seconds of the digits (two glyphs wide, one high each).
    QRegion DigitsHitArea() const;

    void Paint(QPainter& painter) const;

private:
    void RenderTitle(const QString& text);
    void PaintText(QPainter& painter, int font, const QString& text) const;
    void PaintFrame(QPainter& painter, int bitmap, int frame, int frames) const;
    void PaintDigits(QPainter& painter) const;

    ui::SkinBitmapProc bitmaps_;
    ui::SkinFontProc fonts_;
    QString title_;
    QString duration_;
    QString time_;
    QString bitRate_, sampleRate_, type_;
    int channel_ = kChannelUnknown;
    int playMark_ = 0;
    QPixmap titlePicture_;
    TitleMarquee marquee_;
    int drawOffset_ = 0;
};

}  // namespace zanto::player
