/*
 * Implements the view of one memory inside the frame. It owns the device, transfer engine and
 * additions queue for that memory, builds a skinned list and bitmap buttons, and shows rows
 * rebuilt from the device image. The views overlap: the active one is masked to its skin shape,
 * and an inactive one to the rest of its rectangle, so only its tab shows and can be clicked. A
 * 100 ms timer keeps the button states current, and an optional one-shot timer starts a silent
 * background read whose outcome goes to the frame's FirstReadReport. Selection and focus survive a
 * rebuild because they are kept as RowIds, not row numbers.
 */
#include "memview/window/MediaMemoryView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <strings.h>

#include "common/Settings.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/FlatHeader.h"
#include "common/ui/KeyboardNavigation.h"
#include "common/ui/MarginLabel.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/SkinApply.h"
#include "common/ui/TextUtil.h"
#include "common/ui/WindowShape.h"
#include "memview/link/device/StringTable.h"
#include "memview/link/port/DeviceClock.h"
#include "memview/link/drivers/DevicePort.h"
#include "memview/link/drivers/ProcessPortDriver.h"
#include "memview/window/DragOutFetch.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MemoryRows.h"
#include "memview/window/OpenMessage.h"
#include "memview/window/TransferDialog.h"
#include "resources/Pictures.h"

namespace zanto::memview {

namespace {

using resources::Font;
using resources::Number;
using resources::Region;
using resources::Slot;

// The skin elements of the view of one memory.
struct ViewSkin {
    // Skin looks up this slot, the next one as the hit mask, and the ones after it as the buttons
    // in kButtons order.
    Slot background;  // then its hit mask, then the buttons' pictures
    Region shape;
    Font remain, total, list;
};
ViewSkin SkinOf(MemoryType type) {
    if (type == MemoryType::Card)
        return {Slot::CardBackground, Region::CardView, Font::CardRemain, Font::CardTotal, Font::CardList};
    return {Slot::InternalBackground, Region::InternalView, Font::InternalRemain, Font::InternalTotal,
            Font::InternalList};
}

struct ButtonSlot {
    int id;
    const char* caption;
};
// In the order of their skin pictures after the background and its shape.
constexpr ButtonSlot kButtons[] = {
    {kCmdDownload, "Download"}, {kCmdOpen, "Open"},         {kCmdUpload, "Upload"},
    {kCmdRefresh, "Refresh"},   {kCmdDelete, "Delete"},     {kCmdInitialize, "Initialize"},
    {kCmdClose, "Close"},       {kCmdMinimize, "Minimize"}, {kCmdPlaylist, "View playlist editor"},
    {kCmdCdWindow, "View CD track information"},            {kCmdAbout, "About"},
    {kCmdHelp, "Help"},
};

// Used both as the button-state poll period and as the delay of the first read.
constexpr int kTimerMs = 100;
// FitColumns subtracts this width from the rows area to size the name column.
constexpr int kSizeColumnWidth = 70;

}  // namespace

CMediaMemoryView::CMediaMemoryView(CMediaMemoryFrm* frame, MemoryType type, QObject* mainWindow, bool readAtOnce)
    : QWidget(frame), frame_(frame), type_(type), mainWindow_(mainWindow), questions_(this) {
    // The engine and the additions queue hold *device_; the destructor releases both explicitly.
    device_ = std::make_unique<MemoryDevice>(ProcessPortDriver(), ProcessDeviceClock());
    device_->Link().SetMemoryType(type);
    engine_ = std::make_unique<TransferEngine>(*device_);
    additions_ = std::make_unique<Additions>(*device_, sources_, questions_);
    additions_->onAdded = [this](int index, int) { Added(index); };
    additions_->onRemoved = [this] { ShowRows(); };
    // Nothing waits for a person: a name check's question opens without waiting (ProcessAdditions).
    additions_->deferQuestions = true;
    // Nor on the converter module: it is loaded on the device thread (ProcessAdditions).
    additions_->deferConverterLoad = true;
    setFocusPolicy(Qt::StrongFocus);
    BuildControls();
    Skin();
    // readAtOnce only decides whether the timer is armed: loaded_ is cleared again before arming,
    // so it becomes true only after a real read.
    loaded_ = readAtOnce;
    // This view is not yet in views_ here. Activate deactivates the views made before it, so with
    // both memories the internal view, made second, ends up active.
    frame_->Activate(this);
    if (loaded_) {
        // Read at once: the first-read timer does it a moment after the window shows.
        loaded_ = false;
        firstRead_.setSingleShot(true);
        connect(&firstRead_, &QTimer::timeout, this, &CMediaMemoryView::FirstRead);
        firstRead_.start(kTimerMs);
    }
    connect(&buttonTimer_, &QTimer::timeout, this, &CMediaMemoryView::UpdateButtons);
    buttonTimer_.start(kTimerMs);
    // An immediate update sets the buttons before the first timer tick.
    UpdateButtons();
}

CMediaMemoryView::~CMediaMemoryView() {
    // Teardown order: cancel the engine, discard any drag-out fetch, delete job boxes (which join
    // their workers), join the reader, then release the additions queue and the engine.
    engine_->Cancel();
    if (dragOut_) dragOut_->Discard();
    // A job's box (a child) goes first: it joins its worker, which uses this view's device.
    for (TransferDialog* box : findChildren<TransferDialog*>()) delete box;
    if (reader_.joinable()) reader_.join();
    additions_.reset();
    engine_.reset();
}

void CMediaMemoryView::BuildControls() {
    list_ = new ui::MxListCtrlEx(this);
    list_->InitExtras();
    list_->setFrameShape(QFrame::NoFrame);
    // The column titles come from one newline-separated string; with fewer than four titles, fewer
    // columns are created.
    const QStringList titles = QString::fromUtf8(MemviewString(1)).split(QLatin1Char('\n'));
    const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft};
    const int widths[] = {120, 70, 100, 100};
    for (int c = 0; c < 4 && c < titles.size(); ++c) list_->InsertColumn(c, titles[c], align[c], widths[c]);
    QList<QPixmap> icons;
    for (resources::Icon icon : kRowIcons) icons << resources::LoadIcon(icon);
    list_->SetImageList(icons, ui::MxListCtrlEx::kSmallImages);
    list_->SetOwnerDraw(true);
    list_->SetShowSelectionAlways(true);
    list_->SetLabelEditing(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Drops reach this view through its event filter on the viewport, since the list's own drag
    // and drop is off.
    list_->viewport()->setAcceptDrops(true);
    list_->viewport()->installEventFilter(this);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Item data is the row index + 1 (see ShowRows), so 0 leaves the label as it is. Example: data
    // 3 labels the row with NumberedName(2, text).
    list_->SetLabelCallback([](QString& text, int, qintptr data) {
        if (data > 0) text = QString::fromStdString(NumberedName(static_cast<int>(data - 1), text.toStdString()));
    });
    connect(list_, &ui::MxListCtrlEx::LabelEdited, this, &CMediaMemoryView::Rename);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { ShowContextMenu(list_->viewport()->mapToGlobal(at)); });
    list_->setWindowTitle(QString());

    remain_ = new ui::MarginLabel(this);
    total_ = new ui::MarginLabel(this);
    for (const ButtonSlot& b : kButtons) {
        auto* button = new ui::BitmapButton(this);
        button->SetKeyboardFocusOnly();
        button->setToolTip(QString::fromLatin1(b.caption));
        button->setAccessibleName(QString::fromLatin1(b.caption));
        // buttons_ is indexed by id - 1000, which Button() bounds-checks.
        buttons_[static_cast<size_t>(b.id - 1000)] = button;
        connect(button, &QAbstractButton::clicked, this, [this, id = b.id] { OnCommand(id); });
    }
    setAcceptDrops(true);
    // The keyboard's close action runs the Close command; its other-view action brings each other
    // view to the front and focuses it.
    auto* keyboard = new ui::KeyboardNavigation(this, [this] { OnCommand(kCmdClose); });
    keyboard->SetFallbackMenu(qobject_cast<QWidget*>(mainWindow_));
    keyboard->SetOtherView([this] {
        for (CMediaMemoryView* view : frame_->Views()) {
            if (view == this) continue;
            frame_->Activate(view);
            view->setFocus(Qt::OtherFocusReason);
        }
    });
    setAccessibleName(type_ == MemoryType::Card ? QStringLiteral("Card") : QStringLiteral("Internal"));
}

void CMediaMemoryView::Skin() {
    const ui::SkinServices& skin = ui::LentSkinServices();
    const ViewSkin ids = SkinOf(type_);
    const int base = Number(ids.background);
    if (skin.bitmap) {
        skin.bitmap(base, &background_, nullptr, nullptr);
        const QPixmap* mask = nullptr;
        skin.bitmap(base + 1, &mask, nullptr, nullptr);
        if (mask) hitMask_ = mask->toImage();
        int n = base + 2;
        // Button pictures start two slots after the background and are applied in kButtons order.
        for (const ButtonSlot& b : kButtons) ui::ApplySkinButton(buttons_[static_cast<size_t>(b.id - 1000)], n++, skin.bitmap);
    }
    // With no background the view falls back to 410x255.
    if (background_ && !background_->isNull()) resize(background_->size()); else resize(410, 255);
    if (skin.region) skin.region(Number(ids.shape), &shape_);
    // With no skin region the shape is the whole view: the active mask then shows everything, and
    // an inactive view's complement is empty, so TabRect falls back to its fixed rectangle.
    if (shape_.isEmpty()) shape_ = QRegion(rect());
    if (skin.font) {
        ui::ApplySkinFont(remain_, Number(ids.remain), skin.font);
        ui::ApplySkinFont(total_, Number(ids.total), skin.font);
        ui::ApplySkinFont(list_, Number(ids.list), skin.font);
        // The remain and total labels take their text and back colours from their own skin fonts,
        // with the frame colour set to the back colour.
        for (auto [label, n] : {std::pair{remain_, Number(ids.remain)}, std::pair{total_, Number(ids.total)}}) {
            QRgb text = 0, back = 0;
            skin.font(n, nullptr, &text, &back, nullptr);
            label->SetBackColour(QColor(back));
            label->SetFrameColour(QColor(back));
            label->SetTextColour(QColor(text));
        }
        QRgb text = 0, back = 0;
        skin.font(Number(ids.list), nullptr, &text, &back, nullptr);
        list_->SetBackColour(QColor(back));
        list_->SetTextBackColour(QColor(back));
        list_->SetTextColour(QColor(text));
    }
    remain_->SetMargins(0, 1, 1, 0);
    total_->SetMargins(1, 1, 0, 0);
    // The size column keeps its start width: at 50 pixels a size of a few megabytes is cut.
    list_->setColumnWidth(1, kSizeColumnWidth);
    // The name column takes the viewport width left after the size column.
    FitColumns();
    list_->setColumnWidth(2, 100);
    list_->setColumnWidth(3, 100);
}

void CMediaMemoryView::FitColumns() {
    // Name and Size fill the rows area, which narrows when the scroll bar shows (from the row that
    // no longer fits on): the sizes keep every digit beside the bar.
    list_->setColumnWidth(0, std::max(60, list_->viewport()->width() - kSizeColumnWidth));
}

ui::BitmapButton* CMediaMemoryView::Button(int id) const {
    const int slot = id - 1000;
    // Returns null for ids outside the button range.
    return slot >= 0 && slot < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(slot)] : nullptr;
}

QString CMediaMemoryView::RemainText() const { return remain_->text(); }
QString CMediaMemoryView::TotalText() const { return total_->text(); }

void CMediaMemoryView::SetSilent(bool silent) {
    // Silent mode hides this view's error boxes and also the additions queue's messages.
    showErrors_ = !silent;
    additions_->silent = silent;
}

// 0 while no transfer runs.
int CMediaMemoryView::Percent() const { return busy_ ? device_->Progress() : 0; }
uint32_t CMediaMemoryView::FreeBlocks() const { return lastFree_; }
uint32_t CMediaMemoryView::TotalBlocks() const { return lastTotal_; }

bool CMediaMemoryView::HasStoredRowNamed(const std::string& name) const {
    for (const MemoryRow& row : rows_.Rows())
        if (!IsWaitingState(row.entry.state) && strcasecmp(row.entry.name.c_str(), name.c_str()) == 0) return true;
    return false;
}

uint32_t CMediaMemoryView::PortSetting() const { return DevicePort(device_->Link().Driver()); }

bool CMediaMemoryView::IsActiveOfFrame() const { return frame_->ActiveView() == this; }

void CMediaMemoryView::SetActive(bool active) {
    // Repeating the same state returns early, so neither the mask nor the notice is redone.
    if (active == active_) return;
    active_ = active;
    if (active) {
        setMask(shape_);
        // Timer 102: the older-format notice of a view brought forward.
        QTimer::singleShot(0, this, [this] {
            if (showErrors_ && lastError_ == DeviceError::UnsupportedVersion && device_->VersionRead() < 0x0100)
                OpenMessage(this, QString::fromUtf8(MemviewString(131)), ui::kMbOk);
        });
    } else {
        clearMask();
        // An inactive view keeps only the part of its rectangle outside its shape, its tab, so
        // clicks there reach it and activate it.
        setMask(QRegion(rect()) - shape_);
    }
    update();
}

QRect CMediaMemoryView::TabRect() const {
    const QRect r = (QRegion(rect()) - shape_).boundingRect();
    // Used when the view's shape covers its whole rectangle and leaves no tab area.
    return r.isEmpty() ? QRect(18, 162, 47, 25) : r;
}

void CMediaMemoryView::FirstRead() {
    firstRead_.stop();
    // The timer is stopped first, so a repeated call does nothing; a view already loaded or busy
    // is not read again.
    if (loaded_ || busy_) return;
    SetSilent(true);
    RefreshInBackground([this](bool) {
        SetSilent(false);
        const bool older = lastError_ == DeviceError::UnsupportedVersion && device_->VersionRead() < 0x0100;
        // 0x10000 flags an older format; the frame reads it from the high 16 bits.
        frame_->FirstReadReport(type_, older ? 0x10000 : 0);
    });
}

void CMediaMemoryView::UpdateButtons() {
    // While a box runs, the image belongs to its job: the buttons keep their states.
    if (busy_) return;
    const bool selected = !list_->selectedItems().isEmpty();
    // While idle, Initialize and Refresh are always enabled; Download also needs a loaded image
    // with changes.
    Button(kCmdInitialize)->setEnabled(true);
    Button(kCmdRefresh)->setEnabled(true);
    Button(kCmdOpen)->setEnabled(loaded_);
    Button(kCmdDelete)->setEnabled(loaded_ && selected);
    Button(kCmdUpload)->setEnabled(loaded_ && selected);
    Button(kCmdDownload)->setEnabled(loaded_ && device_->ImageChanged());
}

void CMediaMemoryView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_ && !background_->isNull())
        p.drawPixmap(0, 0, *background_);
    else
        p.fillRect(rect(), QColor(40, 48, 40));
    // Where this view shows through the other one: a tab naming the memory, so a user sees
    // where to click to switch.
    const QRect tab = TabRect();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x30, 0x20), 1));
    p.setBrush(QColor(0xC0, 0xDC, 0xC0));
    p.drawRoundedRect(QRectF(tab).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    const QString name = type_ == MemoryType::Card ? QStringLiteral("Card") : QStringLiteral("Internal");
    QFont f = font();
    f.setBold(true);
    // The largest letters up to 10 pixels that fit the tab.
    for (int size = 10; size >= 6; --size) {
        f.setPixelSize(size);
        // The text keeps a 3-pixel margin on each side; if no size fits, the text is drawn at 6
        // pixels anyway.
        if (QFontMetrics(f).horizontalAdvance(name) <= tab.width() - 6) break;
    }
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(tab, Qt::AlignCenter, name);
}

void CMediaMemoryView::mousePressEvent(QMouseEvent* event) {
    // A click on an inactive view only brings it to the front and is not passed on.
    if (!IsActiveOfFrame()) {
        frame_->Activate(this);
        return;
    }
    // A left press on the skin's hit mask drags the whole frame instead of reaching the view.
    if (event->button() == Qt::LeftButton && ui::DragFromHitMask(frame_, hitMask_, event->position().toPoint())) return;
    QWidget::mousePressEvent(event);
}

void CMediaMemoryView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        // The Delete key is consumed even when it does nothing.
        if (loaded_ && !busy_ && !list_->selectedItems().isEmpty()) OnCommand(kCmdDelete);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CMediaMemoryView::PostToMain(const ui::CreateFrameRequest& request) {
    // The request is posted and handled later by the main window; without a main window it is
    // dropped.
    if (mainWindow_) QCoreApplication::postEvent(mainWindow_, new ui::MxCreateFrameEvent(ui::kMxCreateFrame, request));
}

void CMediaMemoryView::ShowContextMenu(QPoint at) {
    QMenu menu(this);
    auto add = [&](const char* text, int id, bool enabled) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setEnabled(enabled);
        // The command id travels in the action's data and goes to OnCommand when the action is
        // chosen.
        a->setData(id);
    };
    // With rows selected the menu offers only row actions; otherwise it offers the view's
    // commands.
    if (!list_->selectedItems().isEmpty()) {
        add("Move &Up", kCmdMoveUp, true);
        add("Move D&own", kCmdMoveDown, true);
        menu.addSeparator();
        add("De&lete", kCmdDelete, true);
    } else {
        add("Download", kCmdDownload, loaded_ && device_->ImageChanged());
        add("Open", kCmdOpen, loaded_);
        add("Refresh", kCmdRefresh, true);
        add("Initialize", kCmdInitialize, true);
        add("Exit", kCmdClose, true);
    }
    if (QAction* chosen = menu.exec(at)) OnCommand(chosen->data().toInt());
}

// ---- Rows ---------------------------------------------------------------------------------

void CMediaMemoryView::ClearRows() {
    // The insertion mark is cleared before its rows go.
    list_->SetInsertionMark(-1);
    list_->DeleteAllItems();
    rows_.Clear();
    shownIds_.clear();
    emit RowsChanged();
}

RowId CMediaMemoryView::ShownId(int row) const {
    // Out-of-range rows map to kNoRow.
    return row >= 0 && row < static_cast<int>(shownIds_.size()) ? shownIds_[static_cast<size_t>(row)] : kNoRow;
}

std::vector<RowId> CMediaMemoryView::SelectedIds() const {
    std::vector<RowId> ids;
    for (int row = 0; row < static_cast<int>(shownIds_.size()); ++row)
        if (list_->IsItemSelected(row)) ids.push_back(ShownId(row));
    return ids;
}

void CMediaMemoryView::ShowRows(const std::vector<RowId>* select) {
    // The selection is captured as RowIds before the rebuild, so it follows rows that moved; a
    // given select list replaces it.
    const std::vector<RowId> selected = select ? *select : SelectedIds();
    QTreeWidgetItem* current = list_->currentItem();
    const RowId focus = current ? ShownId(list_->indexOfTopLevelItem(current)) : kNoRow;
    rows_.Rebuild(*device_);
    const int count = rows_.Count();
    shownIds_.clear();
    for (const MemoryRow& row : rows_.Rows()) shownIds_.push_back(row.id);
    while (list_->ItemCount() > count) list_->DeleteItem(list_->ItemCount() - 1);
    while (list_->ItemCount() < count) list_->InsertItem(list_->ItemCount(), QString());
    for (int r = 0; r < count; ++r) {
        const MemoryRow& row = rows_.Rows()[static_cast<size_t>(r)];
        list_->SetItemText(r, 0, QString::fromStdString(row.texts.name));
        list_->SetItemText(r, 1, QString::fromStdString(row.texts.size));
        list_->SetItemText(r, 2, QString::fromStdString(row.texts.date));
        list_->SetItemText(r, 3, QString::fromStdString(row.texts.property));
        list_->SetItemImage(r, row.texts.icon);
        // index + 1 is what the label callback reads back.
        list_->SetItemData(r, row.index + 1);
    }
    list_->clearSelection();
    for (RowId id : selected) list_->SetItemSelected(rows_.RowOfId(id), true);
    // Focus is restored only when its row still exists.
    if (const int row = rows_.RowOfId(focus); row >= 0) list_->SetFocusedItem(row);
    list_->viewport()->update();
    emit RowsChanged();
}

void CMediaMemoryView::Added(int index) {
    // The new row is selected and focused, besides the rows selected already.
    ShowRows();
    // The queue index goes through its RowId to the row, since row order may differ from index
    // order.
    const int row = rows_.RowOfId(rows_.IdOfIndex(index));
    list_->SetItemSelected(row, true);
    list_->SetFocusedItem(row);
}

void CMediaMemoryView::UpdateSizeLines() {
    // Cached for FreeBlocks and TotalBlocks.
    lastFree_ = device_->Image().FreeCount();
    lastTotal_ = device_->Image().Total();
    remain_->setText(QString::fromStdString(RemainSizeText(lastFree_)));
    total_->setText(QString::fromStdString(TotalSizeText(lastTotal_)));
}

void CMediaMemoryView::BlankSizeLines() {
    remain_->setText(QStringLiteral(" "));
    total_->setText(QStringLiteral(" "));
}

void CMediaMemoryView::ShowError() {
    const DeviceError e = device_->LastError();
    if (showErrors_) OpenMessage(this, QString::fromUtf8(DeviceErrorText(e)), ui::kMbOk);
    // The error is kept even when silent, for the older-format checks in FirstRead and SetActive,
    // and cleared on the device.
    lastError_ = e;
    device_->ClearError();
}

void CMediaMemoryView::NotLoaded() {
    loaded_ = false;
    // A view that is not loaded also stops accepting drops.
    acceptDrops_ = false;
}

}  // namespace zanto::memview
