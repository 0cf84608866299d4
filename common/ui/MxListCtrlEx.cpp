/*
 * A flat, owner-drawn report list built on QTreeWidget: each row is a top-level item, and its
 * extra state (item data, icon, state image, cut and drop flags) sits in user roles on column 0.
 * The geometry helpers all derive from header sections and row rectangles, in this order: RowBase,
 * then GetItemRectEx, then HitTestEx, InsertionBand, LabelBox and CellBox. drawRow and paintEvent
 * paint with exactly those rectangles, so hit tests match what is drawn. The selected-row count is
 * cached in selectedCount_ and reset to -1 by the selection and model hooks. Icon clicks and
 * Delete reach the parent through sendEvent, and label edits come back through the LabelEdited
 * signal.
 */
#include "common/ui/MxListCtrlEx.h"

#include <algorithm>

#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "common/ui/FlatHeader.h"
#include "common/ui/IconClickRequest.h"
#include "common/ui/TextUtil.h"

namespace zanto::ui {

namespace {

// Every per-row extra is stored on column 0 only, so ItemData, IsSeparator, drawRow and the flag
// handling all read column 0; data set on another column would never be seen.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kStateImageRole = Qt::UserRole + 2;
constexpr int kCutRole = Qt::UserRole + 3;
constexpr int kDropRole = Qt::UserRole + 4;

// An 8 × 8 checkerboard of single pixels, black and white.
QBrush CheckerBrush() {
    // Pixel (x, y) is black when x + y is even, so (0,0) is black and (1,0) is white; paintEvent
    // pins the brush origin so the pattern stays fixed to the viewport.
    QImage pattern(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            pattern.setPixel(x, y, ((x + y) % 2) == 0 ? 0xFF000000u : 0xFFFFFFFFu);
        }
    }
    return QBrush(pattern);
}

// The icon with half of colour laid over its opaque pixels.
QPixmap Blend(const QPixmap& icon, QColor colour) {
    QPixmap out = icon;
    QPainter p(&out);
    // SourceAtop paints only where the icon already has alpha, so its transparent pixels stay
    // transparent; alpha 128 mixes the colour in at about half strength.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    colour.setAlpha(128);
    p.fillRect(out.rect(), colour);
    return out;
}

}  // namespace

// Row height for the skin's font and the small icons; first-column editing that leaves the decision
// to the owner.
class MxListEditDelegate : public QStyledItemDelegate {
public:
    // The list is the QObject parent, so the delegate is destroyed with it.
    explicit MxListEditDelegate(MxListCtrlEx* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The height is the larger of 17 and the font height plus 3: font height 13 gives 17, and
        // font height 16 gives 19.
        size.setHeight(std::max(MxListCtrlEx::kIconSize + 1, list_->fontMetrics().height() + 3));
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Returning null means no editor opens, so only the first column of a non-separator row
        // can ever be renamed.
        if (index.column() != 0 || list_->IsSeparator(index.row())) {
            return nullptr;
        }
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        Q_UNUSED(option);
        return editor;
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // GetItemRectEx stretches the label to the viewport's right edge when fullWidth_ is set,
        // so the right side is pulled back to the end of column 0 to keep the editor inside its
        // own cell.
        QRect r = list_->GetItemRectEx(index.row(), MxListCtrlEx::kLabel);
        r.setRight(list_->ColumnLeft(0) + list_->header()->sectionSize(0) - 1);
        editor->setGeometry(r);
    }

    // The model is not written here; the new text only reaches the owner through the signal.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        // The owner renames the entry and sets the text when it accepts the new name.
        emit list_->LabelEdited(index.row(), static_cast<QLineEdit*>(editor)->text());
    }

private:
    MxListCtrlEx* list_;
};

// The list starts with no tree decoration, whole-row extended selection and editing off until
// SetLabelEditing; the colours start from the widget palette.
MxListCtrlEx::MxListCtrlEx(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    // It starts with zero columns, so every column comes from InsertColumn.
    setColumnCount(0);
    setItemDelegate(new MxListEditDelegate(this));
    textColour_ = palette().color(QPalette::WindowText);
    textBack_ = palette().color(QPalette::Base);
    back_ = palette().color(QPalette::Base);
    InitExtras();
}

void MxListCtrlEx::InitExtras() {
    // The guard makes a second call reuse the existing header instead of creating another, but
    // Initialise and the brush still run on every call.
    if (header_ == nullptr) {
        header_ = new FlatHeader(this);
        setHeader(header_);
        header_->setStretchLastSection(false);
        header_->setSectionResizeMode(QHeaderView::Interactive);
    }
    header_->Initialise();
    insertionBrush_ = CheckerBrush();
}

void MxListCtrlEx::SetOwnerDraw(bool on) {
    if (on == ownerDraw_) {
        return;
    }
    ownerDraw_ = on;
    viewport()->update();
}

void MxListCtrlEx::SetLabelCallback(LabelCallback callback) {
    labelCallback_ = std::move(callback);
    viewport()->update();
}

void MxListCtrlEx::SetImageList(const QList<QPixmap>& images, ImageListKind kind) {
    // The width of the first state image offsets the icon and the label in GetItemRectEx; an empty
    // list makes it 0.
    if (kind == kStateImages) {
        stateImages_ = images;
        stateImageWidth_ = images.isEmpty() ? 0 : images.front().width();
    } else {
        smallImages_ = images;
    }
    viewport()->update();
}

// textColour_ feeds drawRow, and the palette's Text role covers the default drawing used when
// owner draw is off.
void MxListCtrlEx::SetTextColour(QColor colour) {
    textColour_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

void MxListCtrlEx::SetTextBackColour(QColor colour) {
    textBack_ = colour;
    viewport()->update();
}

// The Base role paints the viewport background, including the state-image and icon area that
// drawRow leaves unfilled on normal rows.
void MxListCtrlEx::SetBackColour(QColor colour) {
    back_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

void MxListCtrlEx::SetShowSelectionAlways(bool on) {
    showSelectionAlways_ = on;
    viewport()->update();
}

void MxListCtrlEx::SetLabelEditing(bool on) {
    // Rename opens on F2 or on a click on an already selected row; NewItem reads these triggers to
    // set Editable on rows added later.
    setEditTriggers(on ? (QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked)
                       : QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < ItemCount(); ++row) {
        QTreeWidgetItem* item = Item(row);
        item->setFlags(on ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
}

// setHeaderLabels replaces every title, so the titles and widths are collected, spliced and
// reapplied. For example, with widths [100, 60] and a new column at 1 with width 80, the result is
// [100, 80, 60].
int MxListCtrlEx::InsertColumn(int column, const QString& title, Qt::Alignment alignment, int width) {
    const int count = columnCount();
    column = std::clamp(column, 0, count);
    QStringList titles;
    for (int c = 0; c < count; ++c) {
        titles << headerItem()->text(c);
    }
    QList<int> widths;
    for (int c = 0; c < count; ++c) {
        widths << header()->sectionSize(c);
    }
    titles.insert(column, title);
    widths.insert(column, width);
    // Only the horizontal bits are kept per column; the header adds vertical centring, and drawRow
    // reads these bits for cell text.
    columnAlignment_.insert(column, alignment & Qt::AlignHorizontal_Mask);
    setColumnCount(count + 1);
    setHeaderLabels(titles);
    for (int c = 0; c <= count; ++c) {
        headerItem()->setTextAlignment(c, columnAlignment_[c] | Qt::AlignVCenter);
        header()->resizeSection(c, widths[c]);
    }
    // Cell texts of the later columns move one place to the right.
    for (int row = 0; row < ItemCount(); ++row) {
        QTreeWidgetItem* item = Item(row);
        // This walks from the last column down to the new one. With count 3 and column 1: text(3)
        // = text(2), text(2) = text(1), then column 1 is emptied.
        for (int c = count; c > column; --c) {
            item->setText(c, item->text(c - 1));
        }
        if (column > 0 || count == 0) {
            item->setText(column, QString());
        }
    }
    return column;
}

QTreeWidgetItem* MxListCtrlEx::Item(int row) const {
    // Every row accessor goes through this, so an out-of-range row gives null and the callers do
    // nothing or return defaults (empty text, data 0, image -1).
    return row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
}

// A new row has state image 0 (none) and its data stored as qlonglong. It is editable only while
// label editing is on, and a separator loses both Selectable and Editable.
QTreeWidgetItem* MxListCtrlEx::NewItem(const QString& text, int image, qintptr data) const {
    auto* item = new QTreeWidgetItem();
    item->setText(0, text);
    item->setData(0, kImageRole, image);
    item->setData(0, kStateImageRole, 0);
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editTriggers() != QAbstractItemView::NoEditTriggers) {
        flags |= Qt::ItemIsEditable;
    }
    if (data == kSeparatorData) {
        flags &= ~(Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    item->setFlags(flags);
    return item;
}

int MxListCtrlEx::InsertItem(int row, const QString& text, int image, qintptr data) {
    // An out-of-range row is clamped: row 99 in a list of 5 inserts at 5 and returns 5.
    row = std::clamp(row, 0, ItemCount());
    insertTopLevelItem(row, NewItem(text, image, data));
    return row;
}

void MxListCtrlEx::InsertItems(int row, const QStringList& texts, const QList<int>& images, const QList<qintptr>& data) {
    row = std::clamp(row, 0, ItemCount());
    QList<QTreeWidgetItem*> items;
    items.reserve(texts.size());
    // All items are built first and added in a single insertTopLevelItems call instead of one
    // insertion per row.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        items.append(NewItem(texts[i], i < images.size() ? images[i] : -1, i < data.size() ? data[i] : 0));
    }
    insertTopLevelItems(row, items);
}

void MxListCtrlEx::DeleteItem(int row) {
    if (QTreeWidgetItem* item = Item(row)) {
        delete takeTopLevelItem(row);
        Q_UNUSED(item);
    }
}

void MxListCtrlEx::DeleteAllItems() {
    // The mark names a row that no longer exists, so it is cleared along with the items.
    clear();
    insertionMark_ = -1;
}

void MxListCtrlEx::SetItemText(int row, int column, const QString& text) {
    // A column outside the existing ones is ignored instead of creating a new column.
    if (QTreeWidgetItem* item = Item(row); item != nullptr && column >= 0 && column < columnCount()) {
        item->setText(column, text);
    }
}

QString MxListCtrlEx::ItemText(int row, int column) const {
    const QTreeWidgetItem* item = Item(row);
    return item != nullptr ? item->text(column) : QString();
}

void MxListCtrlEx::SetItemData(int row, qintptr data) {
    QTreeWidgetItem* item = Item(row);
    if (item == nullptr) {
        return;
    }
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    // A row turning into a separator is deselected before it loses Selectable. Turning back
    // restores only Selectable; Editable returns through SetLabelEditing or EditLabel.
    if (data == kSeparatorData) {
        item->setSelected(false);
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
    } else {
        item->setFlags(item->flags() | Qt::ItemIsSelectable);
    }
}

qintptr MxListCtrlEx::ItemData(int row) const {
    const QTreeWidgetItem* item = Item(row);
    return item != nullptr ? static_cast<qintptr>(item->data(0, kDataRole).toLongLong()) : 0;
}

void MxListCtrlEx::SetItemImage(int row, int image) {
    if (QTreeWidgetItem* item = Item(row)) {
        item->setData(0, kImageRole, image);
    }
}

int MxListCtrlEx::ItemImage(int row) const {
    const QTreeWidgetItem* item = Item(row);
    return item != nullptr ? item->data(0, kImageRole).toInt() : -1;
}

void MxListCtrlEx::SetItemStateImage(int row, int stateImage) {
    if (QTreeWidgetItem* item = Item(row)) {
        item->setData(0, kStateImageRole, stateImage);
    }
}

void MxListCtrlEx::SetItemCut(int row, bool cut) {
    if (QTreeWidgetItem* item = Item(row)) {
        item->setData(0, kCutRole, cut);
    }
}

void MxListCtrlEx::SetDropHighlight(int row, bool on) {
    if (QTreeWidgetItem* item = Item(row)) {
        item->setData(0, kDropRole, on);
    }
}

void MxListCtrlEx::SetItemSelected(int row, bool selected) {
    if (QTreeWidgetItem* item = Item(row)) {
        // Separator rows refuse the selection.
        item->setSelected(selected && !IsSeparator(row));
    }
}

bool MxListCtrlEx::IsItemSelected(int row) const {
    const QTreeWidgetItem* item = Item(row);
    return item != nullptr && item->isSelected();
}

void MxListCtrlEx::SetFocusedItem(int row) {
    if (QTreeWidgetItem* item = Item(row)) {
        // NoUpdate moves the current row, and with it the focus frame, without changing the
        // selection.
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

void MxListCtrlEx::EditLabel(int row) {
    // EditLabel sets Editable itself, so it opens the delegate's editor even while label editing
    // is off.
    if (QTreeWidgetItem* item = Item(row); item != nullptr && !IsSeparator(row)) {
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        editItem(item, 0);
    }
}

int MxListCtrlEx::ColumnLeft(int column) const { return header()->sectionViewportPosition(column); }

// The row spans from column 0's left edge to the right edge of the furthest section. Sections 0 at
// x 0 width 100 and 1 at x 100 width 60 give left 0 and width 160. It is null with no row or no
// columns.
QRect MxListCtrlEx::RowBase(int row) const {
    const QTreeWidgetItem* item = Item(row);
    if (item == nullptr || columnCount() == 0) {
        return {};
    }
    const QRect cell = visualItemRect(item);
    const int left = ColumnLeft(0);
    int right = left;
    for (int c = 0; c < columnCount(); ++c) {
        right = std::max(right, ColumnLeft(c) + header()->sectionSize(c));
    }
    return QRect(left, cell.top(), right - left, cell.height());
}

QRect MxListCtrlEx::GetItemRectEx(int row, Part part) const {
    const QRect base = RowBase(row);
    if (base.isNull()) {
        return {};
    }
    // The icon starts after the state image, and its width is 0 without small images. With state
    // width 12 and base left 0, the icon covers x 12 to 27 and the label starts at 28; a 100-wide
    // column 0 leaves a label width of 72.
    const int iconLeft = base.left() + stateImageWidth_;
    const int iconWidth = smallImages_.isEmpty() ? 0 : kIconSize;
    const int column0Right = ColumnLeft(0) + header()->sectionSize(0);
    QRect r;
    switch (part) {
    case kIcon:
        // The icon is centred vertically: in a 20-pixel row its top sits 2 pixels down.
        r = QRect(iconLeft, base.top() + (base.height() - kIconSize) / 2, iconWidth, kIconSize);
        break;
    case kLabel:
        r = QRect(iconLeft + iconWidth, base.top(), std::max(0, column0Right - iconLeft - iconWidth), base.height());
        break;
    case kBounds:
    default:
        r = base;
        break;
    }
    // Full width stretches the bounds and the label to the viewport's right edge; the icon keeps
    // its 16 × 16 size.
    if (fullWidth_ && part != kIcon) {
        r.setRight(std::max(r.right(), viewport()->width() - 1));
    }
    return r;
}

QModelIndex MxListCtrlEx::indexAt(const QPoint& point) const {
    const QModelIndex index = QTreeWidget::indexAt(point);
    // The fallback runs only where the base finds nothing, with full width on and a non-negative
    // x; a result equal to the row count (below the last row) falls through to the invalid index.
    if (index.isValid() || !fullWidth_ || point.x() < 0) {
        return index;
    }
    const int row = HitTestEx(point, kBounds);
    return row >= 0 && row < ItemCount() ? model()->index(row, 0) : index;
}

int MxListCtrlEx::HitTestEx(QPoint point, Part part) const {
    const int count = ItemCount();
    if (count == 0) {
        return -1;
    }
    // Rows lie top to bottom in list order, so the last row starting at or above the point is
    // found by halving; only it and its neighbours can hold the point in any part (a part's
    // height need not be the row pitch: the icon is 16 pixels in a taller row). They are tested
    // in order and the first match wins, as a walk over every row would find.
    int low = 0;
    int high = count - 1;
    while (low < high) {
        // The middle rounds up so that low always advances. With 4 rows, low 0 and high 3 give
        // middle 2. The loop ends at the last row whose top is at or above y, or at 0 when the
        // point is above every row.
        const int middle = (low + high + 1) / 2;
        if (RowBase(middle).top() <= point.y()) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    for (int row = std::max(0, low - 1); row <= std::min(count - 1, low + 1); ++row) {
        if (GetItemRectEx(row, part).contains(point)) {
            return row;
        }
    }
    // The place below is the last row's part shifted down by its own height, and a hit there
    // returns the row count.
    QRect below = GetItemRectEx(count - 1, part);
    below.translate(0, below.height());
    return below.contains(point) ? count : -1;
}

QRect MxListCtrlEx::RowsRect() const { return viewport()->rect(); }

QRect MxListCtrlEx::InsertionBand() const {
    const int count = ItemCount();
    if (insertionMark_ < 0 || count == 0) {
        return {};
    }
    // The band is 2 pixels high across the label's width, on the top edge of the marked row; a
    // mark at or past the count puts it just under the last row.
    if (insertionMark_ < count) {
        const QRect label = GetItemRectEx(insertionMark_, kLabel);
        return QRect(label.left(), label.top(), label.width(), 2);
    }
    const QRect label = GetItemRectEx(count - 1, kLabel);
    return QRect(label.left(), label.bottom() + 1, label.width(), 2);
}

void MxListCtrlEx::SetInsertionMark(int row) {
    if (row == insertionMark_) {
        return;
    }
    // The old band and the old marked row are repainted so the row drawn under the band is
    // restored; any negative row becomes -1.
    const QRect old = InsertionBand();
    if (insertionMark_ >= 0 && insertionMark_ < ItemCount()) {
        viewport()->update(GetItemRectEx(insertionMark_, kBounds).united(old));
    } else if (!old.isNull()) {
        viewport()->update(old);
    }
    insertionMark_ = row < 0 ? -1 : row;
    viewport()->update(InsertionBand());
}

bool MxListCtrlEx::IsHighlighted(int row) const {
    const QTreeWidgetItem* item = Item(row);
    if (item == nullptr) {
        return false;
    }
    // A selected row is highlighted only while the list has focus or showSelectionAlways_ is set;
    // a drop highlight shows either way.
    const bool selected = item->isSelected() && (hasFocus() || showSelectionAlways_);
    return selected || item->data(0, kDropRole).toBool();
}

QString MxListCtrlEx::LabelText(int row) const {
    QString text = ItemText(row, 0);
    // Separator rows carry no number; the callbacks would leave them alone anyway.
    if (labelCallback_ && !IsSeparator(row)) {
        // The callback edits a copy of the first-column text in place and is given the row and its
        // item data.
        labelCallback_(text, row, ItemData(row));
    }
    return text;
}

QRect MxListCtrlEx::LabelBox(int row) const {
    // The label's own cell: after the state image and the icon, up to the end of the first column.
    const QRect label = GetItemRectEx(row, kLabel);
    const int column0Right = ColumnLeft(0) + header()->sectionSize(0) - 1;
    // The box runs from the label's left edge to the end of column 0, not the stretched label.
    // With label left 28 and column 0 ending at 99, the width is 72.
    return QRect(label.left(), label.top(), std::max(0, column0Right - label.left() + 1), label.height());
}

QString MxListCtrlEx::DisplayedLabel(int row) const {
    // The same text, box width and margin value as drawRow, so this returns exactly the label that
    // is painted.
    return FitText(fontMetrics(), LabelText(row), LabelBox(row).width(), 4);
}

QRect MxListCtrlEx::CellBox(int row, int column) const {
    const QRect rowRect = GetItemRectEx(row, kBounds);
    // The cell takes its x and width from the header section, and its y and height from the row.
    QRect cell(ColumnLeft(column), rowRect.top(), header()->sectionSize(column), rowRect.height());
    // A column the rows area cuts at its right edge is shortened to what shows, with "...",
    // rather than cut off mid-letter.
    if (cell.left() < viewport()->width() && cell.right() >= viewport()->width()) cell.setRight(viewport()->width() - 1);
    return cell;
}

QString MxListCtrlEx::DisplayedCell(int row, int column) const {
    const QTreeWidgetItem* item = Item(row);
    if (!item) return QString();
    return FitText(fontMetrics(), item->text(column), CellBox(row, column).width(), 12);
}

void MxListCtrlEx::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Without owner draw, or for any nested item, the base drawing is used unchanged.
    if (!ownerDraw_ || index.parent().isValid()) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    const int row = index.row();
    const QTreeWidgetItem* item = Item(row);
    if (item == nullptr) {
        return;
    }
    painter->save();
    painter->setFont(font());
    const bool separator = IsSeparator(row);
    const bool highlighted = !separator && IsHighlighted(row);

    QRect rowRect = GetItemRectEx(row, kBounds);
    const QRect label = GetItemRectEx(row, kLabel);
    // A normal row fills from the label's left edge, leaving the state-image and icon area on the
    // Base background; a separator fills its whole row grey.
    if (!separator) {
        rowRect.setLeft(label.left());
    }
    QColor text = textColour_;
    if (highlighted) {
        text = Qt::white;
        painter->fillRect(rowRect, QColor::fromRgb(kHighlightBack));
    } else {
        painter->fillRect(rowRect, separator ? QColor::fromRgb(kSeparatorBack) : textBack_);
    }

    if (!separator) {
        const int state = item->data(0, kStateImageRole).toInt();
        // State images are 1-based: state 1 draws stateImages_[0], and 0 or an index past the list
        // draws nothing.
        if (state > 0 && state - 1 < stateImages_.size()) {
            painter->drawPixmap(GetItemRectEx(row, kBounds).topLeft(), stateImages_[state - 1]);
        }
        const int image = item->data(0, kImageRole).toInt();
        if (image >= 0 && image < smallImages_.size()) {
            QPixmap icon = smallImages_[image];
            // A cut icon is washed toward the row background and a highlighted icon toward the
            // highlight colour; cut takes precedence when both apply.
            if (item->data(0, kCutRole).toBool()) {
                icon = Blend(icon, textBack_);
            } else if (highlighted) {
                icon = Blend(icon, palette().color(QPalette::Highlight));
            }
            painter->drawPixmap(GetItemRectEx(row, kIcon).topLeft(), icon);
        }
    }

    painter->setPen(text);
    const QRect labelBox = LabelBox(row);
    const QString shown = FitText(painter->fontMetrics(), LabelText(row), labelBox.width(), 4);
    painter->drawText(labelBox.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);

    if (!separator) {
        // Separators show only their label, never later columns.
        for (int c = 1; c < columnCount(); ++c) {
            const QString value = item->text(c);
            if (value.isEmpty()) {
                continue;
            }
            const QRect cell = CellBox(row, c);
            const QString fitted = DisplayedCell(row, c);
            Qt::Alignment align = Qt::AlignLeft;
            // A column's alignment is used only when the whole text fits; shortened text is always
            // drawn left-aligned.
            if (fitted == value && c < columnAlignment_.size()) {
                if (columnAlignment_[c] & Qt::AlignRight) {
                    align = Qt::AlignRight;
                } else if (columnAlignment_[c] & Qt::AlignHCenter) {
                    align = Qt::AlignHCenter;
                }
            }
            painter->drawText(cell.adjusted(6, 0, -6, 0), align | Qt::AlignVCenter | Qt::TextSingleLine, fitted);
        }
    }

    // The dotted frame marks the current row only while the list has focus, drawn white on a
    // highlighted row.
    if (hasFocus() && currentIndex().row() == row && currentIndex().isValid()) {
        QPen pen(highlighted ? QColor(Qt::white) : textColour_, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rowRect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
    Q_UNUSED(option);
}

void MxListCtrlEx::paintEvent(QPaintEvent* event) {
    // The band is painted after the rows so it lies on top of them.
    QTreeWidget::paintEvent(event);
    const QRect band = InsertionBand();
    if (!band.isNull()) {
        QPainter painter(viewport());
        painter.setBrushOrigin(0, 0);
        painter.fillRect(band, insertionBrush_);
    }
}

void MxListCtrlEx::mousePressEvent(QMouseEvent* event) {
    // A left click on a row's icon is offered to the parent first; a true answer consumes it,
    // otherwise normal selection handling follows.
    if (iconClick_ && event->button() == Qt::LeftButton) {
        const int row = HitTestEx(event->position().toPoint(), kIcon);
        if (row >= 0 && row < ItemCount() && parentWidget() != nullptr) {
            MxIconClickEvent message(kMxListCtrlEx, {.row = row, .list = this});
            QCoreApplication::sendEvent(parentWidget(), &message);
            if (message.answer) {
                event->accept();
                return;
            }
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void MxListCtrlEx::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is dropped so keypad Enter counts the same as Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // This is skipped while an editor is open, so Enter still commits a rename.
    if (enter && modifiers == Qt::NoModifier && currentIndex().isValid() && state() != EditingState) {
        // Enter on a row does what a double click on it does.
        emit doubleClicked(currentIndex());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier && iconClick_ && KeyIconClick()) {
        event->accept();
        return;
    }
    const bool forward = event->key() == Qt::Key_Delete && parentWidget() != nullptr;
    if (forward) {
        // The parent gets a copy first, and the list then handles the original key as usual.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
        QCoreApplication::sendEvent(parentWidget(), &copy);
    }
    QTreeWidget::keyPressEvent(event);
    if (forward) {
        // The owner has had it; letting it bubble up as well would deliver it twice.
        event->accept();
    }
}

bool MxListCtrlEx::KeyIconClick() {
    // The row the icon click names: the current row when it is selected (the parent then acts on
    // the whole selection as a click on a selected row's icon does), else the first selected row.
    int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row < 0 || !IsItemSelected(row)) {
        row = -1;
        // The loop stops at the first selected row.
        for (int r = 0; r < ItemCount() && row < 0; ++r) {
            if (IsItemSelected(r)) row = r;
        }
    }
    if (row < 0 || parentWidget() == nullptr) return false;
    MxIconClickEvent message(kMxListCtrlEx, {.row = row, .list = this});
    QCoreApplication::sendEvent(parentWidget(), &message);
    return message.answer;
}

void MxListCtrlEx::focusInEvent(QFocusEvent* event) {
    // Highlights depend on focus through IsHighlighted, and so does the focus frame, so the whole
    // viewport is repainted.
    QTreeWidget::focusInEvent(event);
    viewport()->update();
}

void MxListCtrlEx::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

int MxListCtrlEx::SelectableRowsIn(const QItemSelection& selection) const {
    // A row can stand in several ranges (one per column), so its rows are merged first.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selection) {
        // A row is selected when its first column is (what IsItemSelected asks).
        if (range.isValid() && !range.parent().isValid() && range.left() == 0) {
            spans.emplace_back(range.top(), range.bottom());
        }
    }
    // Sorting by top lets next skip rows already counted. Spans (0,3) and (2,5) count rows 0 to 3,
    // then 4 to 5, and only selectable rows add to the total.
    std::sort(spans.begin(), spans.end());
    int count = 0;
    int next = 0;  // the first row not counted yet
    for (const auto& [top, bottom] : spans) {
        for (int row = std::max(top, next); row <= bottom; ++row) {
            const QTreeWidgetItem* item = Item(row);
            if (item != nullptr && (item->flags() & Qt::ItemIsSelectable) != 0) {
                ++count;
            }
        }
        next = std::max(next, bottom + 1);
    }
    return count;
}

int MxListCtrlEx::SelectedCount() const {
    if (selectedCount_ < 0) {
        // -1 marks the count as stale; it is recounted from the whole selection on first use, and
        // the field is mutable so this const getter can store it.
        selectedCount_ = SelectableRowsIn(selectionModel()->selection());
    }
    return selectedCount_;
}

void MxListCtrlEx::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // The change's own ranges may overlap what stays selected, so the count is taken afresh from
    // the whole selection, once, when it is next asked for.
    selectedCount_ = -1;
    QTreeWidget::selectionChanged(selected, deselected);
    // Highlights reach the right edge, beyond what the view repaints on its own.
    viewport()->update();
}

// Rows coming, going or becoming (un)selectable change the count without always changing the
// selection.
void MxListCtrlEx::rowsInserted(const QModelIndex& parent, int start, int end) {
    selectedCount_ = -1;
    QTreeWidget::rowsInserted(parent, start, end);
}

void MxListCtrlEx::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    selectedCount_ = -1;
    QTreeWidget::rowsAboutToBeRemoved(parent, start, end);
}

void MxListCtrlEx::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    selectedCount_ = -1;
    QTreeWidget::dataChanged(topLeft, bottomRight, roles);
}

void MxListCtrlEx::reset() {
    selectedCount_ = -1;
    QTreeWidget::reset();
}

void MxListCtrlEx::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The focus frame moves with the current row, so both the old and the new rows must be
    // redrawn.
    QTreeWidget::currentChanged(current, previous);
    viewport()->update();
}

}  // namespace zanto::ui
