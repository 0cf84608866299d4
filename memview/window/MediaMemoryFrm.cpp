/*
 * Implements the memory frame: a frameless window shaped by the skin that creates a card view, an
 * internal view or both from its open flags, and switches which one is in front. It collects each
 * memory's first-read report in the reports_ bit mask and shows the older-format notice once every
 * opened memory has reported. Closing depends on whether a view is busy and whether an image has
 * changes. Interface events go to HandleCommand, and when a transfer ends a status word is posted
 * to the remembered sender.
 */
#include "memview/window/MediaMemoryFrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QWindowStateChangeEvent>

#include "common/ui/SkinCallbacks.h"
#include "common/ui/TextUtil.h"
#include "common/ui/ZantoCommandRequest.h"
#include "memview/link/device/StringTable.h"
#include "memview/window/MediaMemoryView.h"
#include "memview/window/MemViewExports.h"
#include "memview/window/OpenMessage.h"

namespace zanto::memview {

CMediaMemoryFrm::CMediaMemoryFrm(QWidget* parent, uint32_t flags)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), flags_(flags), mainWindow_(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(MemviewString(128)));
    // Without a skin region the frame falls back to 411x256 and gets no mask. With one, the frame
    // reaches from the origin to the far corner of the shape's bounding box.
    if (auto region = ui::LentSkinServices().region) region(resources::Number(resources::Region::MemoryFrame), &shape_);
    const QRect box = shape_.boundingRect();
    resize(box.isEmpty() ? QSize(411, 256) : QSize(box.right() + 1, box.bottom() + 1));
    if (!shape_.isEmpty()) setMask(shape_);
    const bool refresh = (flags & kMediaOpenRefresh) != 0;
    // The card view is pushed first, so ActiveView falls back to it when both exist and neither is
    // active.
    if (flags & kMediaOpenExternal) views_.push_back(new CMediaMemoryView(this, MemoryType::Card, parent, refresh));
    if (flags & kMediaOpenInternal) views_.push_back(new CMediaMemoryView(this, MemoryType::Internal, parent, refresh));
}

CMediaMemoryFrm::~CMediaMemoryFrm() = default;

CMediaMemoryView* CMediaMemoryFrm::ViewOf(MemoryType type) const {
    for (CMediaMemoryView* v : views_)
        if (v->Type() == type) return v;
    return nullptr;
}

CMediaMemoryView* CMediaMemoryFrm::ActiveView() const {
    for (CMediaMemoryView* v : views_)
        if (v->Active()) return v;
    return views_.empty() ? nullptr : views_.front();
}

void CMediaMemoryFrm::Activate(CMediaMemoryView* view) {
    for (CMediaMemoryView* v : views_)
        if (v != view) v->SetActive(false);
    if (view) {
        view->SetActive(true);
        view->raise();
        FocusFront();
    }
}

void CMediaMemoryFrm::FocusFront() {
    CMediaMemoryView* front = ActiveView();
    QWidget* focus = focusWidget();
    // Focus is moved only when it lies inside a view other than the front one. Focus outside every
    // view is left where it is.
    if (front == nullptr || focus == nullptr || focus == front || front->isAncestorOf(focus)) return;
    for (CMediaMemoryView* v : views_) {
        if (v == focus || v->isAncestorOf(focus)) {
            front->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool CMediaMemoryFrm::AnyBusy() const {
    for (CMediaMemoryView* v : views_)
        if (v->Busy()) return true;
    return false;
}

bool CMediaMemoryFrm::CancelAll() {
    // The cancels are only signalled, so a view whose job has not stopped yet still counts as busy
    // and the result is false.
    for (CMediaMemoryView* v : views_) v->Engine().Cancel();
    return !AnyBusy();
}

void CMediaMemoryFrm::FirstReadReport(MemoryType type, uint32_t value) {
    const uint32_t bit = type == MemoryType::Card ? kReportedCard : kReportedInternal;
    // Only a value whose low 16 bits are zero counts, and only the first such report per memory.
    // Example: 0x10000 for the card sets kReportedCard and kOldFormatCard.
    if ((value & 0xFFFF) != 0 || (reports_ & bit)) return;
    reports_ |= bit;
    if ((value >> 16) == 1) reports_ |= type == MemoryType::Card ? kOldFormatCard : kOldFormatInternal;
    // wanted holds the report bits of the opened memories. Example with both memories open: the
    // card reports 0 (reports 2 of wanted 3, no notice); then internal reports 0x10000, reports
    // becomes 0x10003, and the notice shows unless the internal view is silent. An older format on
    // the card alone never shows it.
    const uint32_t wanted = ((flags_ & kMediaOpenInternal) ? kReportedInternal : 0) |
                            ((flags_ & kMediaOpenExternal) ? kReportedCard : 0);
    if ((flags_ & kMediaOpenRefresh) && (reports_ & wanted) == wanted && (reports_ & kOldFormatInternal)) {
        CMediaMemoryView* internal = ViewOf(MemoryType::Internal);
        if (internal == nullptr || !internal->Silent())
            OpenMessage(this, QString::fromUtf8(MemviewString(131)), ui::kMbOk);
    }
}

bool CMediaMemoryFrm::CloseRequest() {
    bool changed = false;
    // Changes are counted only on idle views; if any view is busy the busy check below returns
    // first anyway.
    for (CMediaMemoryView* v : views_)
        if (!v->Busy() && v->Device().ImageChanged()) changed = true;
    if (AnyBusy()) return false;  // a transfer box is up; its Cancel comes first
    if (!changed) {
        close();
        return true;
    }
    // The question does not block and defaults to No. The answer checks again for busy views,
    // since a transfer may have started while the box was open.
    OpenMessage(this, QString::fromUtf8(MemviewString(16)), ui::kMbYesNo | ui::kMbDefButton2, [this](int answer) {
        if (answer == ui::kIdYes && !AnyBusy()) close();
    });
    return false;
}

void CMediaMemoryFrm::TransferEnded(DeviceError error) {
    setEnabled(true);
    FocusFront();
    for (CMediaMemoryView* v : views_) v->SetSilent(false);
    if (!senderSet_) return;
    senderSet_ = false;
    const uint16_t code = static_cast<uint16_t>(error);
    // The status word is the error code in the high 16 bits over kind 4 (error) or 2 (done); a
    // cancel counts as done. Example: code 3 gives 0x30004.
    const uint32_t kind = (error != DeviceError::None && error != DeviceError::Cancelled) ? 4 : 2;
    // sender_ is a QPointer, so a sender destroyed in the meantime yields null and nothing is
    // posted.
    if (QObject* sender = sender_.data())
        QCoreApplication::postEvent(sender, new ui::MxZantoCommandStatusEvent(ui::kMxZantoCommandStatus, {(uint32_t(code) << 16) | kind}));
    sender_.clear();
}

bool CMediaMemoryFrm::event(QEvent* e) {
    if (auto* command = ui::MxZantoInterfaceEvent::As(e, ui::kMxZantoInterface)) {
        const ui::ZantoCommandRequest& r = command->request;
        const std::optional<uint32_t> answer =
            HandleCommand(r.client.data(), r.record.constData(), r.kind, static_cast<uint32_t>(r.record.size()));
        // No answer now means kMxAnswerLater; the word then arrives through TransferEnded.
        command->answer = answer ? ui::ZantoCommandAnswer{*answer} : ui::kMxAnswerLater;
        return true;
    }
    return QWidget::event(e);
}

void CMediaMemoryFrm::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        // Minimized the frame drops its shape; restored it takes it again.
        if (isMinimized())
            clearMask();
        else if (!shape_.isEmpty())
            setMask(shape_);
    }
    QWidget::changeEvent(e);
}

void CMediaMemoryFrm::closeEvent(QCloseEvent* e) {
    // A box of a view is running its job on this frame's views: the frame stays until it ends.
    if (AnyBusy()) {
        // The close is refused: cancels are signalled and the frame stays open.
        CancelAll();
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void CMediaMemoryFrm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Black shows only where no view covers the frame.
    p.fillRect(rect(), Qt::black);
}

}  // namespace zanto::memview
