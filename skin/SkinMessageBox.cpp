/*
 * Builds and runs the program's skinned message box. Free helpers turn a text and a message-box
 * type into sizes, button pictures, answers and the default button. SkinMessageDialog uses them in
 * its constructor to size itself, create three picture buttons and centre the shown ones. It
 * paints a tiled background with the text, and the first timer tick after its first show hands the
 * focus to the default button. SkinMessageBox runs a box modally and returns its answer;
 * OpenSkinMessageBox and MakeSkinMessageBoxProc create boxes that delete themselves once closed,
 * and CloseOpenMessageBoxes ends every visible box with its dismiss answer.
 */
#include "skin/SkinMessageBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "common/ui/BitmapButton.h"
#include "common/ui/ReaderText.h"
#include "common/ui/TextUtil.h"
#include "common/ui/WindowShape.h"
#include "resources/Pictures.h"

namespace zanto::skin {

// The blocking entry point must keep the exact signature of the library's message-box callback
// type, or the build stops here.
static_assert(std::is_same_v<decltype(&SkinMessageBoxProc), ui::MessageBoxProc>);

namespace {

// Edge of one background tile. The box's width, and its height above the bottom row, are whole
// multiples of it, so the tiles drawn in paintEvent meet the right column and the bottom row
// exactly.
constexpr int kCell = 33;
// Height of the bottom row of tiles, the row that holds the buttons.
constexpr int kBottomCell = 40;

// Raises value to minimum, then up to the next multiple of kCell: for 170 with minimum 165, (170 +
// 32) / 33 * 33 = 198, while an exact multiple such as 165 stays as it is.
int RoundUpToCell(int value, int minimum) {
    const int v = std::max(value, minimum);
    return (v + kCell - 1) / kCell * kCell;
}

// Keeps only the button-set bits of a type. Every function below that picks pictures or answers
// goes through it, so they all agree on unknown types.
unsigned Kind(unsigned type) {
    const unsigned kind = type & ui::kMbTypeMask;
    // Types beyond the six known ones show an OK button, so the box can always be closed.
    return kind <= ui::kMbRetryCancel ? kind : ui::kMbOk;
}

}  // namespace

// Wraps text at kMessageBoxWrapWidth and rounds the measured box up to whole cells. For a measured
// 200 × 40 the text area is 231 × 66, the window 297 × 139 (33 above, 33 on each side, 40 below)
// and buttonY 117.
MessageBoxLayout LayoutMessageBox(const QFontMetrics& metrics, const QString& text) {
    // The very tall rectangle keeps the height from limiting the measure, so only the width wraps.
    const QRect measured = metrics.boundingRect(QRect(0, 0, kMessageBoxWrapWidth, 100000),
                                                static_cast<int>(kMessageTextFlags), text);
    MessageBoxLayout layout;
    layout.text = QSize(RoundUpToCell(measured.width(), 5 * kCell), RoundUpToCell(measured.height(), kCell));
    layout.window = layout.text + QSize(66, 73);
    layout.buttonY = layout.text.height() + 51;
    return layout;
}

// Unused places are None, and the used places are always the leading ones, so the buttons shown
// are always the first one, two or three.
std::array<resources::Picture, 3> MessageBoxButtonPictures(unsigned type) {
    using P = resources::Picture;
    switch (Kind(type)) {
    case ui::kMbOkCancel: return {P::OkKey, P::CancelKey, P::None};
    case ui::kMbAbortRetryIgnore: return {P::AbortKey, P::RetryKey, P::IgnoreKey};
    case ui::kMbYesNoCancel: return {P::YesKey, P::NoKey, P::CancelKey};
    case ui::kMbYesNo: return {P::YesKey, P::NoKey, P::None};
    case ui::kMbRetryCancel: return {P::RetryKey, P::CancelKey, P::None};
    default: return {P::OkKey, P::None, P::None};
    }
}

// Maps a button place to the code it returns, in the same order as MessageBoxButtonPictures; a
// place that has no button for the type answers 0.
int MessageBoxAnswer(unsigned type, int button) {
    const unsigned kind = Kind(type);
    switch (button) {
    case 0:
        switch (kind) {
        case ui::kMbAbortRetryIgnore: return ui::kIdAbort;
        case ui::kMbYesNoCancel:
        case ui::kMbYesNo: return ui::kIdYes;
        case ui::kMbRetryCancel: return ui::kIdRetry;
        default: return ui::kIdOk;
        }
    case 1:
        switch (kind) {
        case ui::kMbOkCancel:
        case ui::kMbRetryCancel: return ui::kIdCancel;
        case ui::kMbAbortRetryIgnore: return ui::kIdRetry;
        case ui::kMbYesNoCancel:
        case ui::kMbYesNo: return ui::kIdNo;
        default: return 0;
        }
    case 2:
        switch (kind) {
        case ui::kMbAbortRetryIgnore: return ui::kIdIgnore;
        case ui::kMbYesNoCancel: return ui::kIdCancel;
        default: return 0;
        }
    default: return 0;
    }
}

// Reads the default-button bits; for an OK-only type whose default is the second button,
// pictures[1] is None, so the first button is used.
int MessageBoxDefaultButton(unsigned type) {
    const auto pictures = MessageBoxButtonPictures(type);
    int index = 0;
    if ((type & ui::kMbDefMask) == ui::kMbDefButton2) {
        index = 1;
    } else if ((type & ui::kMbDefMask) == ui::kMbDefButton3) {
        index = 2;
    }
    // A default beyond the buttons shown falls back to the first.
    return pictures[static_cast<size_t>(index)] != resources::Picture::None ? index : 0;
}

namespace {

// A reader names a button by the answer it gives (its picture shows that word).
QString AnswerName(int answer) {
    // Indexed by answer code, so each button's accessible name is the word of the answer it
    // returns; codes outside 1 to 7 give an empty name.
    static const char* const kNames[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    return answer > 0 && answer < 8 ? QString::fromLatin1(kNames[answer]) : QString();
}

}  // namespace

// Creates all three buttons even when fewer are used, so buttons_ holds no null once built and the
// index lookups in FirstTick and keyPressEvent find a button. Unused or unloadable buttons are
// hidden.
SkinMessageDialog::SkinMessageDialog(const QString& text, QWidget* owner, unsigned type)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), text_(text), type_(type) {
    setModal(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The tile sheet; if it fails to load, background_ stays null and paintEvent fills the box
    // black instead.
    resources::LoadPicture(resources::Picture::MessageBoxTiles, &background_, &palette_);
    font_ = ui::MakeFont(QStringLiteral("MS Sans Serif"), -11);
    setFont(font_);
    layout_ = LayoutMessageBox(QFontMetrics(font_), text_);
    setFixedSize(layout_.window);

    const auto pictures = MessageBoxButtonPictures(type_);
    int rowWidth = 0;
    int shown = 0;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* button = new ui::BitmapButton(this);
        button->setProperty("controlId", kButtonIds[i]);
        buttons_[i] = button;
        QPixmap picture;
        ui::SkinPalette palette;
        if (pictures[i] == resources::Picture::None || !resources::LoadPicture(pictures[i], &picture, &palette)) {
            button->hide();
            continue;
        }
        button->SetOwnedPictures(picture, palette);
        button->setAccessibleName(AnswerName(MessageBoxAnswer(type_, static_cast<int>(i))));
        // The row width is the sum of the shown frame widths plus 5 pixels between neighbours,
        // used below to centre the row: two 60-wide buttons give 125.
        rowWidth += button->FrameSize().width() + (shown > 0 ? 5 : 0);
        ++shown;
        const int answer = MessageBoxAnswer(type_, static_cast<int>(i));
        connect(button, &QAbstractButton::clicked, this, [this, answer] { done(answer); });
    }
    // This second pass places the shown buttons left to right with the same 5-pixel gap, starting
    // where the centred row begins.
    int x = (layout_.window.width() - rowWidth) / 2;
    for (ui::BitmapButton* button : buttons_) {
        if (button->isHidden()) {
            continue;
        }
        button->MoveTo(x, layout_.buttonY);
        x += button->FrameSize().width() + 5;
    }
    setMask(ui::BoxShape(layout_.window));
    // The box paints its text; a reader gets it as the dialog's description and as a text.
    setAccessibleDescription(text_);
    auto* reader = new ui::ReaderText(QStringLiteral("Message"), this);
    reader->setText(text_);
    // The reader text covers the same rectangle that paintEvent draws the text into.
    reader->setGeometry(QRect(QPoint(kCell, kCell), QPoint(layout_.window.width() - kCell - 1, layout_.window.height() - kBottomCell - 1)));

    // Not started here: showEvent starts it once, and its first timeout focuses the default
    // button.
    timer_.setInterval(kMessageBoxTimerMs);
    connect(&timer_, &QTimer::timeout, this, &SkinMessageDialog::FirstTick);
}

SkinMessageDialog::~SkinMessageDialog() = default;

// Stops the timer first, so later Enter presses follow the focused button; changeEvent also calls
// this to restore the focus.
void SkinMessageDialog::FirstTick() {
    timer_.stop();
    ui::BitmapButton* button = buttons_[static_cast<size_t>(MessageBoxDefaultButton(type_))];
    button->setFocus(Qt::OtherFocusReason);
    button->update();
}

void SkinMessageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // placed_ limits the beep, the 50-pixel offset from the window system's position and the timer
    // start to the first show, so showing the box again does not move it again.
    if (!placed_) {
        placed_ = true;
        QApplication::beep();
        move(pos() + QPoint(50, 50));
        timer_.start();
    }
}

void SkinMessageDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    // The sheet's columns 0, 1 and 2 hold the left, middle and right tiles, and its rows 0, 1 and
    // 2 the top, middle and bottom tiles; column 3 of the top row is the ornament.
    if (!background_.isNull()) {
        auto cell = [&](int x, int y, int sx, int sy, int ch) { p.drawPixmap(QPoint(x, y), background_, QRect(sx, sy, kCell, ch)); };
        // Top row, with the ornament once in the middle.
        cell(0, 0, 0, 0, kCell);
        int x = kCell;
        // Fills up to the right column; because widths are multiples of 33, x ends at w − 33 (264
        // for width 297), where the right tile goes.
        for (; x < w - kCell; x += kCell) {
            cell(x, 0, kCell, 0, kCell);
        }
        cell(x, 0, 2 * kCell, 0, kCell);
        // Drawn after the rest of the top row, so it lies over the middle tile at the centre, at
        // 132 for width 297.
        cell((w - kCell) / 2, 0, 3 * kCell, 0, kCell);
        // Middle rows.
        int y = kCell;
        // For height 139 the rows go at 33 and 66, and y stops at 99, the top of the 40-pixel
        // bottom row.
        for (; y < h - kBottomCell; y += kCell) {
            cell(0, y, 0, kCell, kCell);
            int mx = kCell;
            for (; mx < w - kCell; mx += kCell) {
                cell(mx, y, kCell, kCell, kCell);
            }
            cell(mx, y, 2 * kCell, kCell, kCell);
        }
        // Bottom row, 40 high.
        cell(0, y, 0, 2 * kCell, kBottomCell);
        int bx = kCell;
        for (; bx < w - kCell; bx += kCell) {
            cell(bx, y, kCell, 2 * kCell, kBottomCell);
        }
        cell(bx, y, 2 * kCell, 2 * kCell, kBottomCell);
    } else {
        p.fillRect(rect(), Qt::black);
    }
    p.setFont(font_);
    p.setPen(QColor(0, 255, 0));
    // The same rectangle the reader text got: one cell in from the sides and the top, and above
    // the bottom row.
    p.drawText(QRect(QPoint(kCell, kCell), QPoint(w - kCell - 1, h - kBottomCell - 1)), static_cast<int>(kMessageTextFlags), text_);
}

// A left press anywhere outside the buttons drags the frameless window.
void SkinMessageDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ui::StartWindowDrag(this);
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void SkinMessageDialog::keyPressEvent(QKeyEvent* event) {
    // Picture buttons are no push buttons, so the dialog's own Enter handling passes them by:
    // Enter presses the focused button; before the first tick has handed the focus to the
    // default button, Enter presses that one wherever the window system put the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // While the timer still runs, Enter presses the default button. After that, the last shown
        // button that holds the focus wins, and with none focused the default button stays.
        ui::BitmapButton* pressed = buttons_[static_cast<size_t>(MessageBoxDefaultButton(type_))];
        for (ui::BitmapButton* button : buttons_) {
            if (!timer_.isActive() && button->hasFocus() && !button->isHidden()) {
                pressed = button;
            }
        }
        event->accept();
        pressed->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SkinMessageDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Disabled for a while with its owner (a transfer another program started), the box lost the
    // focus from its buttons: the default one takes it back, so the keys answer the box again.
    if (event->type() == QEvent::EnabledChange && isEnabled() && isVisible() && !timer_.isActive() &&
        focusWidget() == nullptr)
        FirstTick();
}

void SkinMessageDialog::reject() {
    // Escape answers as the box's Cancel (or its only OK) button would; boxes without one stay.
    switch (Kind(type_)) {
    case ui::kMbOk: done(ui::kIdOk); break;
    case ui::kMbOkCancel:
    case ui::kMbYesNoCancel:
    case ui::kMbRetryCancel: done(ui::kIdCancel); break;
    default: break;
    }
}

int SkinMessageBox(const QString& text, QWidget* owner, unsigned type) {
    // Text that is only white space shows nothing and answers OK at once.
    const QString stripped = text.trimmed();
    if (stripped.isEmpty()) {
        return ui::kIdOk;
    }
    SkinMessageDialog box(stripped, owner, type);
    // exec runs a nested event loop until done() gives the answer.
    return box.exec();
}

SkinMessageDialog* OpenSkinMessageBox(const QString& text, QWidget* owner, unsigned type,
                                      std::function<void(int)> answered) {
    const QString stripped = text.trimmed();
    // The context receives the answer, so the callback goes away with the owner; without an owner
    // it lives on the application object.
    QObject* context = owner != nullptr ? static_cast<QObject*>(owner) : qApp;
    if (stripped.isEmpty()) {
        // Queued, so answered runs from the event loop after this call has returned, as it would
        // for a real box.
        if (answered) QMetaObject::invokeMethod(context, [answered] { answered(ui::kIdOk); }, Qt::QueuedConnection);
        return nullptr;
    }
    auto* box = new SkinMessageDialog(stripped, owner, type);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished carries the code that done() was given, including the dismiss answer from
    // CloseOpenMessageBoxes.
    if (answered) QObject::connect(box, &QDialog::finished, context, [answered](int result) { answered(result); });
    box->open();
    return box;
}

// Unlike reject, this also answers for Yes/No (No) and Abort/Retry/Ignore (Abort), so those boxes
// close too.
int MessageBoxDismissAnswer(unsigned type) {
    switch (Kind(type)) {
    case ui::kMbOkCancel:
    case ui::kMbYesNoCancel:
    case ui::kMbRetryCancel: return ui::kIdCancel;
    case ui::kMbYesNo: return ui::kIdNo;
    case ui::kMbAbortRetryIgnore: return ui::kIdAbort;
    default: return ui::kIdOk;
    }
}

void CloseOpenMessageBoxes() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<SkinMessageDialog*>(widget);
        // Only visible boxes are ended; each returns its dismiss answer through exec or finished.
        if (box != nullptr && box->isVisible()) box->done(MessageBoxDismissAnswer(box->Type()));
    }
}

int SkinMessageBoxProc(const char* text, QWidget* owner, unsigned type) {
    // A null text becomes an empty one, which answers OK without showing a box.
    return SkinMessageBox(text != nullptr ? QString::fromUtf8(text) : QString(), owner, type);
}

QDialog* MakeSkinMessageBoxProc(const char* text, QWidget* owner, unsigned type) {
    const QString stripped = (text != nullptr ? QString::fromUtf8(text) : QString()).trimmed();
    // Unlike OpenSkinMessageBox, this neither shows the box nor connects an answer; the caller
    // opens it and reads its result.
    if (stripped.isEmpty()) return nullptr;
    auto* box = new SkinMessageDialog(stripped, owner, type);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

}  // namespace zanto::skin
