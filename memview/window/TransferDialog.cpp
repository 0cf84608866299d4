/*
 * A frameless, skinned box that runs one transfer job on a worker thread and shows its folder,
 * file, status and progress. The job reports through the TransferUi methods. Display updates are
 * posted to the window thread without waiting. Questions, errors and EntryWritten block the worker
 * on the shared mutex and condition variable until the call has run or the box is closing. OpenJob
 * makes the box delete itself on close, starts the worker and opens the box. When the job ends,
 * the worker posts accept, and finished joins the worker, clears g_running, restores the cursor
 * and runs ended.
 */
#include "memview/window/TransferDialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "common/ui/BitmapButton.h"
#include "common/ui/TextUtil.h"
#include "common/ui/WindowShape.h"
#include "memview/window/FrameAnimation.h"
#include "memview/window/OpenMessage.h"
#include "resources/Pictures.h"

namespace zanto::memview {

namespace {

constexpr QColor kGreen(0, 255, 0);
constexpr int kChipPictureMargin = 72;
// The box whose worker started last. Its finished handler or destructor sets it back to null.
TransferDialog* g_running = nullptr;

QLabel* GreenLabel(QWidget* parent, QRect where, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setGeometry(where);
    label->setAlignment(alignment);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kGreen);
    label->setPalette(palette);
    return label;
}

}  // namespace

TransferDialog* TransferDialog::Running() { return g_running; }

TransferDialog::TransferDialog(QWidget* owner, const TransferDialogLook& look, bool silent)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), look_(look), silent_(silent) {
    setWindowTitle(QStringLiteral("Media memory"));
    background_ = resources::LoadPlainPicture(look.background);
    const QSize size = background_.isNull() ? QSize(300, 120) : background_.size();
    setFixedSize(size);
    // The one extra pixel each way makes the rounded mask cover the last row and column of the
    // picture.
    setMask(ui::RoundRectShape(0, 0, size.width() + 1, size.height() + 1, 40, 40));
    int y = 10;
    if (look.animation != resources::Animation::None) {
        animation_ = new FrameAnimation(look.animation == resources::Animation::TowardsPlayer, this);
        animation_->move((size.width() - animation_->width()) / 2, y);
        y += animation_->height() + 4;
    }
    // Every box's picture has its chip at the right end of the folder and file lines: the names
    // are shortened to end before it.
    const int lineWidth = size.width() - 16 - kChipPictureMargin;
    if (look.folderLine) {
        folder_ = GreenLabel(this, QRect(16, y, lineWidth, 16), Qt::AlignLeft | Qt::AlignVCenter);
        y += 16;
    }
    file_ = GreenLabel(this, QRect(16, y, lineWidth, 16), Qt::AlignLeft | Qt::AlignVCenter);
    // The status label sits over the top of the box, wherever the animation is, and stays hidden
    // until ShowStatus.
    status_ = GreenLabel(this, QRect(16, 14, size.width() - 32, 40), Qt::AlignCenter);
    status_->setVisible(false);
    // The status label's bottom() is 14 + 40 - 1 = 53, so with a status line the bar starts at y
    // 59. Without one it starts 20 px below the file line.
    y = look.statusLine ? status_->geometry().bottom() + 6 : y + 20;
    if (look.progress) {
        bar_ = new QProgressBar(this);
        bar_->setGeometry(16, y, size.width() - 32, 12);
        bar_->setRange(0, 100);
        bar_->setValue(0);
        bar_->setTextVisible(false);
        bar_->setAccessibleName(QStringLiteral("Progress"));  // a reader follows its value
        bar_->setStyleSheet(QStringLiteral(
            "QProgressBar{background:#102010;border:1px solid #3a5a3a;}"
            "QProgressBar::chunk{background:#00c000;}"));
    }
    cancelButton_ = new ui::BitmapButton(this);
    cancelButton_->SetOwnedPictures(resources::LoadPlainPicture(resources::Picture::CancelKey), ui::SkinPalette());
    cancelButton_->setToolTip(QStringLiteral("Cancel"));
    const QSize button = cancelButton_->FrameSize();
    cancelButton_->MoveTo((size.width() - button.width()) / 2, size.height() - button.height() - 10);
    connect(cancelButton_, &QAbstractButton::clicked, this, &TransferDialog::Cancel);
    if (silent_) {
        // Another program drives the window: the box exists for the job, unseen.
        setAttribute(Qt::WA_DontShowOnScreen);
        setGeometry(0, 0, 0, 0);
    }
}

TransferDialog::~TransferDialog() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
    }
    shared_->cv.notify_all();
    if (worker_.joinable()) {
        if (cancel_) cancel_();
        worker_.join();
    }
    if (g_running == this) g_running = nullptr;
}

void TransferDialog::StartWorker(std::function<void(TransferUi&)> job, std::function<void()> cancel) {
    cancel_ = std::move(cancel);
    g_running = this;
    // The worker uses this, and the destructor joins it, so the box outlives the thread.
    worker_ = std::thread([this, job = std::move(job)] {
        job(*this);
        // The box closes once the worker is done; the posted call is dropped if it is gone.
        QMetaObject::invokeMethod(this, [this] {
            // The worker lambda returns right after posting, so this join waits at most for that
            // return.
            if (worker_.joinable()) worker_.join();
            QDialog::accept();
        }, Qt::QueuedConnection);
    });
}

void TransferDialog::OpenJob(std::function<void(TransferUi&)> job, std::function<void()> cancel,
                             std::function<void()> ended) {
    setAttribute(Qt::WA_DeleteOnClose);
    // A box closes only through accept here or through its deletion, so ended runs once the job is
    // over.
    connect(this, &QDialog::finished, this, [this, ended = std::move(ended)] {
        if (worker_.joinable()) worker_.join();
        if (g_running == this) g_running = nullptr;
        QApplication::restoreOverrideCursor();
        if (ended) ended();
    });
    StartWorker(std::move(job), std::move(cancel));
    open();
}

void TransferDialog::Cancel() {
    // With no job running there is nothing to cancel. The job itself must notice the cancel, and
    // the box stays open until it does.
    if (!worker_.joinable()) return;
    if (cancel_) cancel_();
    if (QApplication::overrideCursor() == nullptr) QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Escape or the close request only cancels; the box closes when the worker ends.
void TransferDialog::reject() { Cancel(); }

void TransferDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!background_.isNull())
        p.drawPixmap(0, 0, background_);
    else
        p.fillRect(rect(), QColor(20, 30, 20));
}

void TransferDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left press anywhere drags the frameless box.
        ui::StartWindowDrag(this);
        return;
    }
    QDialog::mousePressEvent(event);
}

// Blocks the worker until f has run on the window thread, or until the box is closing. The copies
// of shared_ keep the mutex and condition variable alive for the posted call. Called on the window
// thread itself, it would wait for a call that cannot run.
void TransferDialog::CallOnWindowThread(std::function<void()> f) {
    struct Call {
        bool done = false;
    };
    auto call = std::make_shared<Call>();
    auto shared = shared_;
    {
        std::lock_guard lock(shared->mutex);
        // Once closing is set, nothing more is posted and f is dropped.
        if (shared->closing) return;
    }
    QMetaObject::invokeMethod(this, [shared, call, f = std::move(f)] {
        f();
        {
            std::lock_guard lock(shared->mutex);
            call->done = true;
        }
        shared->cv.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock lock(shared->mutex);
    shared->cv.wait(lock, [&] { return call->done || shared->closing; });
}

void TransferDialog::SetFileLine(const QString& name, const QString& count) {
    const QFontMetrics metrics(file_->font());
    // The width of the count is held back, so only the name is shortened and the count stays
    // whole.
    const int countWidth = metrics.horizontalAdvance(QLatin1Char(' ') + count);
    file_->setText(ui::FitText(metrics, name, file_->width(), countWidth) + QLatin1Char(' ') + count);
}

void TransferDialog::ShowFile(const std::string& name, const std::string& countText) {
    const QString n = QString::fromStdString(name);
    const QString c = QString::fromStdString(countText);
    // The new file starts at 0 percent, and the posted call resets the bar to match.
    percent_ = 0;
    QMetaObject::invokeMethod(this, [this, n, c] {
        SetFileLine(n, c);
        if (bar_) bar_->setValue(0);
    }, Qt::QueuedConnection);
}

void TransferDialog::ShowFolder(const std::string& folder) {
    const QString f = QString::fromStdString(folder);
    QMetaObject::invokeMethod(this, [this, f] {
        if (folder_) folder_->setText(ui::FitText(QFontMetrics(folder_->font()), f, folder_->width(), 0));
    }, Qt::QueuedConnection);
}

void TransferDialog::ShowStatus(const std::string& text) {
    const QString t = QString::fromStdString(text);
    QMetaObject::invokeMethod(this, [this, t] {
        status_->setText(t);
        status_->setVisible(true);
    }, Qt::QueuedConnection);
}

int TransferDialog::AnswerOf(const QString& text, unsigned type) {
    // The box opens over this one without a loop of its own; the worker waits for the answer, or
    // for the box to close (No).
    auto answer = std::make_shared<std::atomic<int>>(0);
    auto shared = shared_;
    {
        std::lock_guard lock(shared->mutex);
        // A closing box answers Cancel without opening anything.
        if (shared->closing) return ui::kIdCancel;
    }
    QMetaObject::invokeMethod(this, [this, shared, answer, text, type] {
        OpenMessage(this, text, type, [shared, answer](int code) {
            {
                std::lock_guard lock(shared->mutex);
                answer->store(code);
            }
            shared->cv.notify_all();
        });
    }, Qt::QueuedConnection);
    std::unique_lock lock(shared->mutex);
    shared->cv.wait(lock, [&] { return answer->load() != 0 || shared->closing; });
    // A wait ended by closing, with no answer given, reads as Cancel.
    return answer->load() != 0 ? answer->load() : ui::kIdCancel;
}

bool TransferDialog::Ask(const std::string& question) {
    // A silent box asks nobody and takes No. The second default button makes No the default for a
    // person too.
    if (silent_) return false;
    return AnswerOf(QString::fromStdString(question), ui::kMbYesNo | ui::kMbDefButton2) == ui::kIdYes;
}

void TransferDialog::ShowError(const std::string& text) {
    if (silent_) return;
    AnswerOf(QString::fromStdString(text), ui::kMbOk);
}

void TransferDialog::EntryWritten(int index) {
    CallOnWindowThread([this, index] {
        if (onEntryWritten) onEntryWritten(index);
    });
}

void TransferDialog::PostProgress(int percent) {
    // Only the newest percent matters: one posted update at a time carries it.
    percent_ = percent;
    // Only the first call after an update has shown posts a new one. Later calls just overwrite
    // percent_, so 10, 20 and 30 arriving together show 30 once.
    if (progressPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] {
        // The flag is cleared before the value is read, so a percent stored after this point posts
        // a fresh update.
        progressPosted_ = false;
        // A negative percent leaves the bar as it is.
        if (bar_ && percent_ >= 0) bar_->setValue(percent_);
    }, Qt::QueuedConnection);
}

}  // namespace zanto::memview
