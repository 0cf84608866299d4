#pragma once
// The window-modal box a transfer job runs behind: rounded, drawn on its background picture with
// green texts, an optional frame animation, a progress bar and a skinned Cancel. The job runs on a
// worker thread and reaches the box only through its TransferUi (posted updates; questions and
// per-entry reports wait for the window's thread). Invisible and silent, showing no errors
// (ShowsErrors), while another program drives the window. Cancel asks the job to stop; the box
// stays until the job has ended.
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "memview/link/transfer/TransferUi.h"
#include "resources/ids/ResourceIds.h"

namespace zanto::ui {
class BitmapButton;
}

namespace zanto::memview {

class FrameAnimation;

struct TransferDialogLook {
    resources::Picture background = resources::Picture::DownloadDialogBackground;
    resources::Animation animation = resources::Animation::None;
    bool folderLine = false;
    bool progress = true;
    bool statusLine = false;  // two lines saying what runs (initialize); the bar goes below them
};
inline constexpr TransferDialogLook kDownloadLook{resources::Picture::DownloadDialogBackground,
                                                  resources::Animation::TowardsPlayer, false, true};
inline constexpr TransferDialogLook kUploadLook{resources::Picture::UploadDialogBackground,
                                                resources::Animation::TowardsComputer, true, true};
inline constexpr TransferDialogLook kInitializeLook{resources::Picture::InitializeDialogBackground,
                                                    resources::Animation::None, false, true, true};

class TransferDialog : public QDialog, private TransferUi {
    Q_OBJECT
public:
    TransferDialog(QWidget* owner, const TransferDialogLook& look, bool silent);
    ~TransferDialog() override;

    // Runs job on the worker thread (it gets this box's TransferUi) without a loop of its own: the
    // box opens window-modal and goes (deleted) once the job has ended, after ended has run.
    // cancel is called (from the window's thread) when the user cancels.
    void OpenJob(std::function<void(TransferUi&)> job, std::function<void()> cancel, std::function<void()> ended);

    // Called on the window's thread for every entry the job reports written.
    std::function<void(int index)> onEntryWritten;

    QString FileText() const { return file_->text(); }
    QString FolderText() const { return folder_ ? folder_->text() : QString(); }
    QString StatusText() const { return status_->text(); }
    int ProgressValue() const { return bar_ ? bar_->value() : 0; }
    bool Silent() const { return silent_; }
    void Cancel();
    // The box that runs now (null when none); for tests and the command interface.
    static TransferDialog* Running();
    // The interface a job reports through (the same one OpenJob hands it).
    TransferUi& Ui() { return *this; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void reject() override;  // Escape: the same as Cancel

private:
    // TransferUi, called on the worker thread.
    void ShowFile(const std::string& name, const std::string& countText) override;
    void ShowFolder(const std::string& folder) override;
    void ShowStatus(const std::string& text) override;
    bool ShowsErrors() const override { return !silent_; }
    bool Ask(const std::string& question) override;
    void ShowError(const std::string& text) override;
    void EntryWritten(int index) override;
    void PostProgress(int percent) override;

    void StartWorker(std::function<void(TransferUi&)> job, std::function<void()> cancel);
    // Runs f on the window's thread and waits for it; returns at once when the box is closing.
    void CallOnWindowThread(std::function<void()> f);
    // Opens a message box over this one from the worker and waits for its button code (Cancel
    // when the box is closed unanswered or this one closes).
    int AnswerOf(const QString& text, unsigned type);
    void SetFileLine(const QString& name, const QString& count);

    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        bool closing = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    TransferDialogLook look_;
    bool silent_;
    QPixmap background_;
    QLabel* file_ = nullptr;
    QLabel* folder_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    FrameAnimation* animation_ = nullptr;
    ui::BitmapButton* cancelButton_ = nullptr;
    std::function<void()> cancel_;
    std::thread worker_;
    std::atomic<int> percent_{-1};
    std::atomic<bool> progressPosted_{false};
};

}  // namespace zanto::memview
