/*
 * Builds the frameless About dialog from packaged pictures: a background that sets its size and
 * rounded mask, a picture OK button, and labels for the version and addresses. Clicking the web
 * label hands its text, as a URL, to an injectable opener. A Control-click on the hot spot hides
 * the labels and starts the credits. A single-shot timer then calls CreditsTick, which reschedules
 * itself with each timer the scroller returns until none is left and the labels come back. Other
 * left-presses drag the window.
 */
#include "zantodesk/shell/about/AboutBox.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/ui/BitmapButton.h"
#include "common/ui/SkinPalette.h"
#include "common/ui/TextUtil.h"
#include "common/ui/WindowShape.h"
#include "resources/Pictures.h"

namespace zanto::shell {
namespace {

// Pixels the box lands right of and below its owner's frame corner.
constexpr int kOwnerOffset = 50;

// Makes a transparent, top-left aligned label with the given font height and text colour.
QLabel* TextLabel(QWidget* parent, QRect box, int height, QColor colour) {
    auto* label = new QLabel(parent);
    label->setGeometry(box);
    label->setFont(ui::MakeFont(QStringLiteral("MS Sans Serif"), height));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    label->setAutoFillBackground(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

QString VersionText(int major, int minor, int patch, int build) {
    return QString::asprintf(kVersionFormat, major, minor, patch, build);
}

AboutBox::AboutBox(QWidget* owner, UrlOpener opener)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), opener_(std::move(opener)) {
    // With no opener given, the web address goes to the desktop's default handler.
    if (!opener_) opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setWindowTitle(QStringLiteral("About"));
    ui::SkinPalette palette;
    resources::LoadPicture(resources::Picture::AboutBackground, &background_, &palette);
    ok_ = new ui::BitmapButton(this);
    QPixmap okPicture;
    ui::SkinPalette okPalette;
    // The OK pictures are set only when their resource loads; otherwise the button keeps its
    // defaults.
    if (resources::LoadPicture(resources::Picture::AboutOkKey, &okPicture, &okPalette)) ok_->SetOwnedPictures(okPicture, okPalette);
    ok_->MoveTo(133, 150);
    ok_->setToolTip(QStringLiteral("OK"));
    connect(ok_, &QAbstractButton::clicked, this, &QDialog::accept);

    // Without a background picture the box falls back to 316 by 184.
    const QSize size = background_.isNull() ? QSize(316, 184) : background_.size();
    resize(size);
    if (owner != nullptr) {
        // Offset from the owner when it lies right of and below where the box would open.
        const QRect ownerFrame = owner->window()->frameGeometry();
        QPoint at = pos();
        // Example: owner frame at x 400, box still at x 0, so x becomes 0 + (400 - 0) + 50 = 450;
        // the same happens for y.
        if (ownerFrame.left() >= at.x()) at.rx() += ownerFrame.left() - at.x() + kOwnerOffset;
        if (ownerFrame.top() >= at.y()) at.ry() += ownerFrame.top() - at.y() + kOwnerOffset;
        move(at);
    }
    // Corners rounded with a 40-pixel ellipse; the masked-off corners take no clicks.
    setMask(ui::RoundRectShape(0, 0, size.width(), size.height(), 40, 40));

    version_ = TextLabel(this, QRect(20, 43, 199, 69), -13, Qt::white);
    web_ = TextLabel(this, QRect(20, 97, 110, 13), -11, QColor(0, 255, 0));
    mail_ = TextLabel(this, QRect(20, 110, 213, 13), -11, QColor(0, 255, 0));
    version_->setText(VersionText(ZANTO_VERSION_MAJOR, ZANTO_VERSION_MINOR, ZANTO_VERSION_PATCH, ZANTO_VERSION_TWEAK));
    web_->setText(QString::fromLatin1(kWebAddress));
    mail_->setText(QString::fromLatin1(kMailAddress));
    web_->setCursor(Qt::PointingHandCursor);
    // The filter in eventFilter turns a left-press on this label into opening the address.
    web_->installEventFilter(this);

    QPixmap backdrop;
    ui::SkinPalette backdropPalette;
    resources::LoadPicture(resources::Picture::CreditsBackdrop, &backdrop, &backdropPalette);
    const QRect area(kScrollerAt, backdrop.size());
    // The scroller gets the credits backdrop and the matching patch of the background, so before
    // the credits run it shows exactly what the box already shows there.
    scroller_ = std::make_unique<CreditsScroller>(backdrop.toImage(), background_.copy(area).toImage());
    // Single-shot because each tick may need a different interval; Schedule restarts it every
    // time.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AboutBox::CreditsTick);
}

AboutBox::~AboutBox() = default;

void AboutBox::ShowTexts(bool shown) {
    version_->setVisible(shown);
    web_->setVisible(shown);
    mail_->setVisible(shown);
}

// kNoTimer ends the run: the timer stops and the texts return. Any other timer is started with its
// own interval. Both paths repaint.
void AboutBox::Schedule(int timer) {
    if (timer == kNoTimer) {
        timer_.stop();
        ShowTexts(true);
    } else {
        timer_.start(CreditsScroller::IntervalOf(timer));
    }
    update();
}

void AboutBox::CreditsTick() {
    // A tick arriving after the run ended is ignored.
    if (scroller_->Timer() == kNoTimer) return;
    Schedule(scroller_->Tick());
}

void AboutBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
    // The scroller's picture is drawn over the background only while a run is active.
    if (scroller_->Timer() != kNoTimer) painter.drawImage(kScrollerAt, scroller_->Picture());
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
    // OK is the box's default button, but a picture button is no push button the dialog knows.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        ok_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    // Credits start only on a left-press with Control held inside kCreditsHotSpot; the labels are
    // hidden first so the rising lines are not covered.
    if ((event->modifiers() & Qt::ControlModifier) != 0 && kCreditsHotSpot.contains(at)) {
        ShowTexts(false);
        Schedule(scroller_->Start());
        return;
    }
    // Any other left-press moves the frameless box.
    ui::StartWindowDrag(this);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == web_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // fromUserInput adds the missing scheme, so a bare host name becomes an http URL.
        opener_(QUrl::fromUserInput(web_->text()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RunAboutBox(QWidget* owner) {
    // Runs modally on the stack; the box is destroyed when exec returns.
    AboutBox box(owner);
    box.exec();
}

}  // namespace zanto::shell
