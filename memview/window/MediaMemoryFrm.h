#pragma once
// The memory window: a shaped frame without caption that holds one view per memory (the card
// view first when both), switches between them, answers another program's memory commands and
// reports the end of a download it started.
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <optional>
#include <vector>

#include "memview/link/protocol/DeviceError.h"
#include "memview/link/format/FlashGeometry.h"

namespace zanto::memview {

class CMediaMemoryView;

// Report bits of the first reads.
inline constexpr uint32_t kReportedInternal = 1;
inline constexpr uint32_t kReportedCard = 2;
inline constexpr uint32_t kOldFormatInternal = 1u << 16;
inline constexpr uint32_t kOldFormatCard = 1u << 17;

class CMediaMemoryFrm : public QWidget {
    Q_OBJECT
public:
    CMediaMemoryFrm(QWidget* parent, uint32_t flags);
    ~CMediaMemoryFrm() override;

    uint32_t Flags() const { return flags_; }
    QWidget* MainWindow() const { return mainWindow_; }
    const std::vector<CMediaMemoryView*>& Views() const { return views_; }
    // The view of a memory, or null when the frame has none.
    CMediaMemoryView* ViewOf(MemoryType type) const;
    CMediaMemoryView* ActiveView() const;
    // Brings view to the front; the keyboard focus follows it when it was in another view.
    void Activate(CMediaMemoryView* view);
    bool AnyBusy() const;
    // Signals every view's cancel; true when no view is busy.
    bool CancelAll();
    uint32_t ReportBits() const { return reports_; }

    // A view's first read (memory, 0x10000 when an older format was found).
    void FirstReadReport(MemoryType type, uint32_t value);
    // The Close button: asks when a view has changes (the answer closes it); true when it closed now.
    bool CloseRequest();
    // End of a view's transfer: enable again, end silent mode, tell a remembered sender.
    void TransferEnded(DeviceError error);
    // The command interface: a 272-byte command; the answer word, or nothing when the command
    // needs the player first: the word then comes to sender as "MxZantoCommandAnswer".
    std::optional<uint32_t> HandleCommand(QObject* sender, const void* data, uint32_t kind, uint32_t size);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The views lie on top of each other: a focus that went to a view behind (the window was
    // disabled, or another view came to the front) goes back to the view in front.
    void FocusFront();

    uint32_t flags_;
    QWidget* mainWindow_;
    uint32_t reports_ = 0;
    QRegion shape_;
    std::vector<CMediaMemoryView*> views_;
    QPointer<QObject> sender_;
    bool senderSet_ = false;
};

}  // namespace zanto::memview
