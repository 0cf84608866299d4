// Renders the skin for review, headless: every picture of the skin store, the program's other
// pictures and icons, the program's own windows (RealWindows.cpp), the others assembled from
// their skin elements (also at twice the size, the
// way QT_SCALE_FACTOR=2 shows them), each control in each state, a list with every kind of row and
// an insertion mark, and message boxes of every type. usage: skingallery OUTPUT_FOLDER
// Run with QT_SCALE_FACTOR=2 to see the program as it is drawn at twice the size (pictures doubled
// pixel for pixel, text drawn at the larger size).
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>

#include "common/ui/BitmapButton.h"
#include "common/ui/BitmapSlider.h"
#include "common/ui/LatchButton.h"
#include "common/ui/MarginLabel.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/SkinApply.h"
#include "common/ui/SkinCallbacks.h"
#include "common/ui/TextUtil.h"
#include "resources/Pictures.h"
#include "zantodesk/skin/SkinMessageBox.h"
#include "zantodesk/skin/SkinStore.h"
#include "tools/skingallery/RealWindows.h"

using namespace zanto;
using resources::Font;
using resources::Icon;
using resources::Number;
using resources::Picture;
using resources::Region;
using resources::Slot;

namespace {

// Output folder, set once by main before any picture is saved; every Save writes its file here.
QDir g_out;
// Counts the pictures Save could not write; main adds the failures from RealWindows and exits with
// 1 if the total is not zero.
int g_failures = 0;

// Writes the image as name.png into g_out. A failed write is reported on stderr and counted rather
// than stopping the run, so every other picture still gets written.
void Save(const QImage& image, const QString& name) {
    if (!image.save(g_out.filePath(name + QStringLiteral(".png")), "PNG")) {
        std::fprintf(stderr, "skingallery: cannot write %s.png\n", qPrintable(name));
        ++g_failures;
    }
}

// What widget shows, in device pixels (twice its size under QT_SCALE_FACTOR=2).
QImage Grab(QWidget* widget) {
    // The device pixel ratio is reset to 1 so later painting and scaling treat the grab as plain
    // pixels. Under QT_SCALE_FACTOR=2, a 100x50 widget gives a 200x100 image that Row then draws
    // at 200x100, not at its logical size.
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// The widget's picture with everything outside shape (in widget pixels) made transparent.
QImage Shaped(const QImage& image, const QRegion& shape, QWidget* widget) {
    // The shape is in widget pixels but the grab is in device pixels, so the region is scaled by
    // the widget's ratio before clipping. At ratio 2, a shape rectangle (0,0,10,10) clips
    // (0,0,20,20); pixels outside it keep the transparent fill.
    const qreal scale = widget->devicePixelRatioF();
    QImage out(image.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setClipRegion(QTransform::fromScale(scale, scale).map(shape));
    p.drawImage(0, 0, image);
    return out;
}

// Nearest-neighbour scaling makes each pixel a 2x2 block with no smoothing, and the result is
// exactly twice the size, which the test checks on every @2x file.
QImage Doubled(const QImage& image) { return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation); }

// Pictures side by side on a neutral ground, with gaps.
QImage Row(const QList<QImage>& images, int gap = 8) {
    // Width is one leading gap plus each image's width and a gap. Two 10-wide images with gap 8
    // give 8 + 18 + 18 = 44. Height is the tallest image plus a gap above and below, and images
    // are top-aligned at y = gap.
    int width = gap;
    int height = 0;
    for (const QImage& i : images) {
        width += i.width() + gap;
        height = std::max(height, i.height());
    }
    QImage out(width, height + 2 * gap, QImage::Format_ARGB32);
    out.fill(QColor(0x2a, 0x2d, 0x31));
    QPainter p(&out);
    int x = gap;
    for (const QImage& i : images) {
        p.drawImage(x, gap, i);
        x += i.width() + gap;
    }
    return out;
}

// The player-memory rows' icons, in the order of their image indexes.
QList<QPixmap> RowIcons() {
    // The list rows below name their icon by index into this list: 0 and 1 are the stored kinds, 2
    // incomplete, 3 waiting and 4 the web file, so reordering changes every row's icon.
    return {resources::LoadIcon(Icon::StoredSong), resources::LoadIcon(Icon::StoredData), resources::LoadIcon(Icon::Incomplete),
            resources::LoadIcon(Icon::Waiting), resources::LoadIcon(Icon::WebFile)};
}

// Asks the skin store for slot n's picture and its two position words. The low 16 bits of the
// first and second word become at's x and y; callers that also need the high halves get the raw
// words.
const QPixmap* SkinPicture(Slot n, QPoint* at = nullptr, uint32_t* words = nullptr) {
    const QPixmap* picture = nullptr;
    // Zeroed so that a slot the store gives no position to reads as (0,0).
    uint32_t position[2] = {0, 0};
    skin::GetSkinBitmap(Number(n), &picture, nullptr, position);
    if (at != nullptr) {
        *at = QPoint(static_cast<int>(position[0] & 0xFFFF), static_cast<int>(position[1] & 0xFFFF));
    }
    if (words != nullptr) {
        words[0] = position[0];
        words[1] = position[1];
    }
    return picture;
}

// A window assembled from the skin: its background, its keys in their places and its text boxes.
class Preview : public QWidget {
public:
    // The widget takes the background picture's size, so the background slot must have a picture;
    // shape_ is only kept for SaveWindow to cut the grab.
    Preview(Slot background, Region region) : background_(background) {
        skin::GetSkinRegion(Number(region), &shape_);
        resize(SkinPicture(background)->size());
    }

    // Each button is a child set up from skin slot n. It takes no keyboard focus, so the assembled
    // window is grabbed without a focused key.
    ui::BitmapButton* AddButton(Slot n) {
        auto* button = new ui::BitmapButton(this);
        button->setFocusPolicy(Qt::NoFocus);
        ui::ApplySkinButton(button, Number(n), &skin::GetSkinBitmap);
        return button;
    }

    // The slider is a child set up from skin slot n and then moved to the given position before
    // the window is grabbed.
    void AddSlider(Slot n, int position) {
        auto* slider = new ui::BitmapSlider(this);
        ui::ApplySkinSlider(slider, Number(n), &skin::GetSkinBitmap);
        slider->SetPosition(position);
    }

    // Text in a skin font at its box.
    void AddText(Font font, const QString& text, bool player = false) {
        // With player set, the text box's height comes from the font's line height instead of the
        // high half of the box's second word (see paintEvent).
        texts_.push_back({font, text, player});
    }

    // frame picks one of frames equal-height pictures stacked vertically in slot n's picture.
    void AddFrame(Slot n, int frame, int frames) { frames_.push_back({n, frame, frames}); }
    // An empty time string, the default, means no digits are drawn.
    void AddDigits(const QString& time) { time_ = time; }

    QRegion Shape() const { return shape_; }

protected:
    // Layers are painted in order: background, frame pictures, time digits, then texts. The child
    // buttons and sliders paint over all of it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, *SkinPicture(background_));
        for (const auto& f : frames_) {
            QPoint at;
            const QPixmap* picture = SkinPicture(f.n, &at);
            // A strip 30 pixels high with 3 frames gives h = 10, so frame 1 takes rows 10 to 19
            // and is drawn at the slot's position.
            const int h = picture->height() / f.frames;
            p.drawPixmap(at, *picture, QRect(0, f.frame * h, picture->width(), h));
        }
        if (!time_.isEmpty()) {
            uint32_t words[2];
            const QPixmap* strip = SkinPicture(Slot::PlayerTimeDigits, nullptr, words);
            // The digit strip holds 11 glyphs of equal width: indexes 0 to 9 for the digits and 10
            // for any other character that is not a space or colon. A space takes index 0.
            const int glyph = strip->width() / 11;
            QPoint at(static_cast<int>(words[0] & 0xFFFF), static_cast<int>(words[1] & 0xFFFF));
            for (QChar c : time_) {
                if (c == QLatin1Char(':')) {
                    // A colon is not drawn; it moves the pen to the second place, held in the high
                    // halves of the two position words. For " 1:47", the space and 1 go at the
                    // first place and 4 and 7 at the second.
                    at = QPoint(static_cast<int>(words[0] >> 16), static_cast<int>(words[1] >> 16));
                    continue;
                }
                const int g = c == QLatin1Char(' ') ? 0 : (c.isDigit() ? c.digitValue() : 10);
                p.drawPixmap(at, *strip, QRect(g * glyph, 0, glyph, strip->height()));
                at.rx() += glyph;
            }
        }
        // Each font's box packs x and y in the low halves of its two words and width and height in
        // the high halves. A width of 0 means the text's own advance is used.
        for (const auto& t : texts_) {
            const QFont* font = nullptr;
            QRgb text = 0;
            QRgb back = 0;
            uint32_t box[2];
            skin::GetSkinFont(Number(t.font), &font, &text, &back, box);
            p.setFont(*font);
            p.setPen(QColor(text));
            const int x = static_cast<int>(box[0] & 0xFFFF);
            const int y = static_cast<int>(box[1] & 0xFFFF);
            int w = static_cast<int>(box[0] >> 16);
            int h = t.player ? QFontMetrics(*font).height() : static_cast<int>(box[1] >> 16);
            if (w == 0) {
                w = QFontMetrics(*font).horizontalAdvance(t.text);
            }
            p.drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignVCenter, t.text);
        }
    }

private:
    struct Text {
        Font font;
        QString text;
        bool player;
    };
    struct Frame {
        Slot n;
        int frame;
        int frames;
    };
    Slot background_;
    QRegion shape_;
    std::vector<Text> texts_;
    std::vector<Frame> frames_;
    QString time_;
};

// Saves the shaped window at its own size and a pixel-doubled copy named with @2x, which the test
// expects at exactly twice the size.
void SaveWindow(Preview& preview, const QString& name) {
    const QImage image = Shaped(Grab(&preview), preview.Shape(), &preview);
    Save(image, name);
    Save(Doubled(image), name + QStringLiteral("@2x"));
}

// A list placed, coloured and lettered by a skin font, as the windows set theirs up.
ui::MxListCtrlEx* SkinList(QWidget* parent, Font n) {
    const QFont* font = nullptr;
    QRgb text = 0;
    QRgb back = 0;
    uint32_t box[2];
    skin::GetSkinFont(Number(n), &font, &text, &back, box);
    auto* list = new ui::MxListCtrlEx(parent);
    list->setGeometry(static_cast<int>(box[0] & 0xFFFF), static_cast<int>(box[1] & 0xFFFF), static_cast<int>(box[0] >> 16),
                      static_cast<int>(box[1] >> 16));
    list->setFont(*font);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->SetOwnerDraw(true);
    list->SetTextColour(QColor(text));
    list->SetTextBackColour(QColor(back));
    list->SetBackColour(QColor(back));
    list->SetShowSelectionAlways(true);
    return list;
}

// Every slot that has a picture is saved as skin_NN_resM, with NN the slot zero-padded to two
// digits and M the resource number. Slot 7 holding picture 212 gives skin_07_res212. Slots without
// a picture are skipped, which the test relies on.
void SkinPictures() {
    for (int n = 0; n < skin::kSlotCount; ++n) {
        const QPixmap* picture = nullptr;
        skin::GetSkinBitmap(n, &picture, nullptr, nullptr);
        if (picture != nullptr && !picture->isNull()) {
            Save(picture->toImage(), QStringLiteral("skin_%1_res%2").arg(n, 2, 10, QLatin1Char('0')).arg(Number(skin::kBitmapSlots[static_cast<size_t>(n)].picture)));
        }
    }
    // These pictures are saved as picture_N, with N the resource number, at their own size only.
    for (Picture picture : {Picture::DownloadDialogBackground, Picture::UploadDialogBackground,
                            Picture::InitializeDialogBackground, Picture::YesKey, Picture::MessageBoxTiles,
                            Picture::CancelKey, Picture::NoKey, Picture::OkKey, Picture::RetryKey, Picture::AbortKey,
                            Picture::IgnoreKey, Picture::AboutOkKey, Picture::AboutBackground, Picture::CreditsBackdrop}) {
        Save(resources::LoadPlainPicture(picture).toImage(), QStringLiteral("picture_%1").arg(Number(picture)));
    }
    // Each icon is saved alone at its own size, and a doubled copy goes into the combined icons
    // strip.
    QList<QImage> icons;
    for (Icon icon : {Icon::Program, Icon::StoredSong, Icon::StoredData, Icon::Incomplete, Icon::Waiting, Icon::WebFile,
                      Icon::Unmarked, Icon::UnmarkedCurrent, Icon::Marked, Icon::MarkedCurrent}) {
        const QImage image = resources::LoadIcon(icon).toImage();
        Save(image, QStringLiteral("icon_%1").arg(Number(icon)));
        icons << Doubled(image);
    }
    Save(Row(icons), QStringLiteral("icons"));
}

// Assembles the player from its skin elements with sample time, channel and play-mark frames and
// track texts, then the memory window twice, once for each memory.
void Windows() {
    Preview player(Slot::PlayerBackground, Region::Player);
    for (Slot n : {Slot::PlayerFirstMode, Slot::PlayerNext, Slot::PlayerPlay, Slot::PlayerPrevious, Slot::PlayerStop,
                   Slot::PlayerOpen, Slot::PlayerExit, Slot::PlayerPlaylist, Slot::PlayerOptions, Slot::PlayerMinimize,
                   Slot::PlayerMemory, Slot::PlayerCd, Slot::PlayerAbout, Slot::PlayerHelp}) {
        player.AddButton(n);
    }
    player.AddSlider(Slot::PlayerSeek, 38);
    player.AddSlider(Slot::PlayerVolume, 75);
    player.AddDigits(QStringLiteral(" 1:47"));
    player.AddFrame(Slot::PlayerChannels, 1, 3);
    player.AddFrame(Slot::PlayerPlayMark, 1, 2);
    player.AddText(Font::PlayerTitle, QStringLiteral("Midnight Ferry - Harbour Lights (04:36)"), true);
    player.AddText(Font::PlayerBitRate, QStringLiteral("128KBps"), true);
    player.AddText(Font::PlayerSampleRate, QStringLiteral("44KHz"), true);
    player.AddText(Font::PlayerType, QStringLiteral("MP3"), true);
    SaveWindow(player, QStringLiteral("window_player"));

    for (int card = 0; card < 2; ++card) {
        const Slot background = card ? Slot::CardBackground : Slot::InternalBackground;
        Preview memory(background, card ? Region::CardView : Region::InternalView);
        // The twelve keys follow the background and its hit mask.
        for (int n = Number(background) + 2; n <= Number(background) + 13; ++n) {
            memory.AddButton(static_cast<Slot>(n));
        }
        auto* files = SkinList(&memory, card ? Font::CardList : Font::InternalList);
        // The name column takes what the other two leave of 301 pixels: 301 - 70 - 72 = 159.
        files->InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, 301 - 70 - 72);
        files->InsertColumn(1, QStringLiteral("Size"), Qt::AlignRight, 70);
        files->InsertColumn(2, QStringLiteral("Date"), Qt::AlignLeft, 72);
        files->SetImageList(RowIcons(), ui::MxListCtrlEx::kSmallImages);
        struct Row {
            const char* name;
            const char* size;
            int icon;
        };
        const Row rows[] = {{"Harbour Lights.mp3", "4.2 MB", 0}, {"Signal Fires.mp3", "3.9 MB", 0}, {"notes.txt", "2 KB", 1},
                            {"Copper Wire.mp3", "5.1 MB", 2}, {"Northbound.mp3", "3.3 MB", 3}};
        for (int i = 0; i < 5; ++i) {
            // Item data runs from 1 to 5, and the icon index points into RowIcons; the date
            // column's last digit follows the row index.
            files->InsertItem(i, QString::fromLatin1(rows[i].name), rows[i].icon, i + 1);
            files->SetItemText(i, 1, QString::fromLatin1(rows[i].size));
            files->SetItemText(i, 2, QStringLiteral("1999-06-1%1").arg(i));
        }
        files->SetItemSelected(1, true);
        // Side 0 is the left-aligned free-space label and side 1 the right-aligned total. Each is
        // placed and coloured by its own skin font box.
        for (int side = 0; side < 2; ++side) {
            const QFont* font = nullptr;
            QRgb text = 0;
            QRgb back = 0;
            uint32_t box[2];
            const Font remain = card ? Font::CardRemain : Font::InternalRemain;
            const Font total = card ? Font::CardTotal : Font::InternalTotal;
            skin::GetSkinFont(Number(side ? total : remain), &font, &text, &back, box);
            auto* label = new ui::MarginLabel(&memory);
            label->setGeometry(static_cast<int>(box[0] & 0xFFFF), static_cast<int>(box[1] & 0xFFFF), static_cast<int>(box[0] >> 16),
                               static_cast<int>(box[1] >> 16));
            label->setFont(*font);
            label->setText(side ? QStringLiteral("Total 32.0 MB") : QStringLiteral("Free 14.2 MB"));
            label->setAlignment(side ? Qt::AlignRight : Qt::AlignLeft);
            label->SetBackColour(QColor(back));
            label->SetTextColour(QColor(text));
            // The frame colour is fixed here, unlike the text and back colours, which come from
            // the skin font.
            label->SetFrameColour(QColor(0x5a, 0x6a, 0x5a));
        }
        SaveWindow(memory, card ? QStringLiteral("window_memory_card") : QStringLiteral("window_memory_internal"));
    }
}

// A button in each of its four states, through the control itself.
void ButtonStates(QWidget& host) {
    QList<QImage> rows;
    for (Slot n : {Slot::PlayerPlay, Slot::PlayerPause, Slot::PlayerPrevious, Slot::PlayerStop, Slot::PlayerNext,
                   Slot::PlayerFirstMode, Slot::PlayerOpen, Slot::PlayerPlaylist, Slot::PlayerMemory,
                   static_cast<Slot>(Number(Slot::InternalBackground) + 2), Slot::PlaylistPlay, Slot::CdClose}) {
        QList<QImage> states;
        QPoint at;
        const QPixmap* picture = SkinPicture(n, &at);
        for (int state = 0; state < 4; ++state) {
            // A new button for each state keeps one state from carrying into the next; it is
            // destroyed at the end of the iteration.
            ui::BitmapButton button(&host);
            button.SetPictures(picture, nullptr, true);
            button.MoveTo(0, 0);
            button.show();
            if (state == 0) {
                button.setFocusPolicy(Qt::NoFocus);
                button.clearFocus();
            } else if (state == 1) {
                button.setDown(true);
            } else if (state == 2) {
                // A synthetic mouse move to (2,2) makes the button hot; if it did not become hot,
                // the button is given focus instead.
                QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&button, &move);
                if (!button.IsHot()) {
                    button.setFocus();
                }
            } else if (state == 3) {
                button.setEnabled(false);
            }
            states << Doubled(Grab(&button));
        }
        rows << Row(states, 6);
    }
    // The sheet is as wide as the widest row and as tall as all rows together, and rows are drawn
    // left-aligned from the top.
    int w = 0;
    int h = 0;
    for (const QImage& r : rows) {
        w = std::max(w, r.width());
        h += r.height();
    }
    QImage sheet(w, h, QImage::Format_ARGB32);
    sheet.fill(QColor(0x2a, 0x2d, 0x31));
    QPainter p(&sheet);
    int y = 0;
    for (const QImage& r : rows) {
        p.drawImage(0, y, r);
        y += r.height();
    }
    // Painting is ended before the sheet is saved.
    p.end();
    Save(sheet, QStringLiteral("controls_buttons"));

    // Latch states: 0 unlatched and enabled, 1 latched, 2 unlatched and disabled.
    QList<QImage> latches;
    for (int state = 0; state < 3; ++state) {
        ui::LatchButton latch(&host);
        latch.SetPictures(SkinPicture(Slot::PlaylistMarkAll), nullptr, true);
        latch.MoveTo(0, 0);
        latch.SetLatched(state == 1);
        latch.setEnabled(state != 2);
        latches << Doubled(Grab(&latch));
    }
    Save(Row(latches), QStringLiteral("controls_latch"));

    QList<QImage> sliders;
    // Slider states: positions 0, 50 and 100 enabled, then position 100 disabled.
    for (int state = 0; state < 4; ++state) {
        uint32_t words[2];
        const QPixmap* picture = SkinPicture(Slot::PlayerSeek, nullptr, words);
        ui::BitmapSlider slider(&host);
        // The high half of the seek slot's first position word is passed on as the skin gives it.
        slider.SetPicture(picture, nullptr, static_cast<int>(words[0] >> 16), true);
        slider.MoveTo(0, 0);
        slider.SetPosition(state == 0 ? 0 : state == 1 ? 50 : 100);
        slider.setEnabled(state != 3);
        sliders << Doubled(Grab(&slider));
    }
    Save(Row(sliders), QStringLiteral("controls_slider"));

    // The margin label in both alignments, left for the free text and right for the total, at a
    // fixed 150x17.
    QList<QImage> labels;
    for (int right = 0; right < 2; ++right) {
        ui::MarginLabel label(&host);
        label.resize(150, 17);
        label.SetMargins(1, 1, 1, 3);
        label.setText(right ? QStringLiteral("Total 32.0 MB") : QStringLiteral("Free 14.2 MB"));
        if (right) {
            label.setAlignment(Qt::AlignRight);
        }
        labels << Doubled(Grab(&label));
    }
    Save(Row(labels), QStringLiteral("controls_label"));
}

// One list showing each kind of row: plain rows, a name too long for its column, a separator row
// with no icon, a cut row, two selected rows and an insertion mark both inside the list and after
// its last row.
void ListSample(QWidget& host) {
    ui::MxListCtrlEx list(&host);
    list.resize(360, 200);
    list.SetOwnerDraw(true);
    list.InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, 170);
    list.InsertColumn(1, QStringLiteral("Size"), Qt::AlignRight, 56);
    list.InsertColumn(2, QStringLiteral("Property"), Qt::AlignHCenter, 110);
    list.SetImageList(RowIcons(), ui::MxListCtrlEx::kSmallImages);
    list.setFont(ui::MakeFont(QStringLiteral("MS Sans Serif"), -11));
    list.SetTextColour(Qt::black);
    list.SetTextBackColour(QColor(192, 220, 192));
    list.SetBackColour(QColor(192, 220, 192));
    list.SetShowSelectionAlways(true);
    // Every label gets its 1-based row number, right-aligned in two characters, in front of it;
    // row 0 "notes" would read " 1 notes".
    list.SetLabelCallback([](QString& text, int row, qintptr) { text = QStringLiteral("%1 %2").arg(row + 1, 2).arg(text); });
    struct Row {
        const char* name;
        const char* size;
        const char* property;
        int icon;
        qintptr data;
    };
    const Row rows[] = {
        {"Harbour Lights.mp3", "4,213 KB", "128 kbps 44 kHz", 0, 1},
        {"Signal Fires.mp3", "3,902 KB", "160 kbps 44 kHz", 0, 2},
        {"A very long file name that cannot fit the column at all.mp3", "123,456,789 KB", "112 kbps 32 kHz", 3, 3},
        {"Web files", "", "", -1, ui::MxListCtrlEx::kSeparatorData},
        {"Copper Wire.mp3", "5,101 KB", "incomplete", 2, 4},
        {"http://radio.example/live.mp3", "", "", 4, 5},
        {"notes.txt", "2 KB", "data", 1, 6},
    };
    for (int i = 0; i < 7; ++i) {
        list.InsertItem(i, QString::fromLatin1(rows[i].name), rows[i].icon, rows[i].data);
        list.SetItemText(i, 1, QString::fromLatin1(rows[i].size));
        list.SetItemText(i, 2, QString::fromLatin1(rows[i].property));
    }
    // Two neighbouring rows are selected to show a run of selection.
    list.SetItemSelected(1, true);
    list.SetItemSelected(2, true);
    list.SetItemCut(6, true);
    list.SetInsertionMark(5);
    Save(Grab(&list), QStringLiteral("list_rows"));
    // A mark index equal to the item count, here 7, places the mark after the last row.
    list.SetInsertionMark(list.ItemCount());
    Save(Grab(&list), QStringLiteral("list_mark_after_last"));
}

// One skinned message box for each button set, one with the second button as default, and one long
// text, each saved shaped and doubled.
void MessageBoxes() {
    struct Sample {
        unsigned type;
        const char* name;
        const char* text;
    };
    const Sample samples[] = {
        {ui::kMbOk, "ok", "Download complete."},
        {ui::kMbOkCancel, "okcancel", "Initialize the memory now? Every file on it will be erased."},
        {ui::kMbAbortRetryIgnore, "abortretryignore", "The player does not answer on LPT1.\nCheck the cable and the batteries."},
        {ui::kMbYesNoCancel, "yesnocancel", "The playlist has changed.\nSave it before closing?"},
        {ui::kMbYesNo | ui::kMbDefButton2, "yesno", "\"Harbour Lights.mp3\" is already on the player.\nReplace it?"},
        {ui::kMbRetryCancel, "retrycancel", "Cannot open device. waiting..."},
        {ui::kMbOk, "long", "The Flash Memory format is an older version.\nPlease select Initialize to reformat the memory.\n\n"
                            "Files that are on the player now stay readable until the memory is initialized; copy them to the "
                            "computer first with Upload if you want to keep them."},
    };
    for (const Sample& s : samples) {
        // The dialog has no parent, so it is a top-level window that can be made the active one.
        skin::SkinMessageDialog box(QString::fromLatin1(s.text), nullptr, s.type);
        // Shown and active, so the first tick's focus shows on the default button.
        box.show();
        box.activateWindow();
        QApplication::setActiveWindow(&box);
        // Lets the show and activation take effect before FirstTick runs.
        QApplication::processEvents();
        box.FirstTick();
        // The dialog's mask is its shape, so everything outside it becomes transparent.
        const QImage image = Shaped(Grab(&box), box.mask(), &box);
        Save(image, QStringLiteral("messagebox_%1").arg(QLatin1String(s.name)));
        Save(Doubled(image), QStringLiteral("messagebox_%1@2x").arg(QLatin1String(s.name)));
    }
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 if the folder cannot be created or any picture failed,
// and 0 otherwise. The offscreen platform is used unless the caller set one.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingallery OUTPUT_FOLDER\n");
        return 2;
    }
    g_out = QDir(QString::fromLocal8Bit(argv[1]));
    if (!g_out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "skingallery: cannot create %s\n", argv[1]);
        return 1;
    }
    // The skin store is built before any skin lookup; every function below reads from it.
    skin::TheSkinStore().Build();
    SkinPictures();
    Windows();
    // A shown, active host gives ButtonStates and ListSample a parent for their controls.
    QWidget host;
    host.resize(400, 300);
    host.show();
    host.activateWindow();
    QApplication::processEvents();
    ButtonStates(host);
    ListSample(host);
    MessageBoxes();
    // RealWindows writes into the same folder, and its failures count toward the exit status.
    g_failures += gallery::RealWindows(g_out);
    return g_failures == 0 ? 0 : 1;
}
