/*
 * Tests an owner-drawn list control through its public calls, its parent and its rendered pixels.
 * The fixture builds a list inside an Owner parent with three columns of 150, 60 and 80 pixels and
 * six rows, row 2 a separator. Tests drive it with mouse events sent straight to the viewport and
 * compare rendered pixels against fixed colours. Owner records the icon-click requests and keys
 * the list passes up, and it answers clicks as each test sets. The last test mixes random
 * selection and row changes and checks the kept selected count after every step.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <functional>
#include <random>

#include "common/testing/QtApp.h"
#include "common/ui/FlatHeader.h"
#include "common/ui/IconClickRequest.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/TextUtil.h"

using namespace zanto::ui;
using zanto::testkit::Render;

namespace {

// The list's parent: records what the list sends it and answers icon clicks as told.
class Owner : public QWidget {
public:
    // An icon-click request is recorded with its row and sending list, and the preset answer is
    // written back; tests show a true answer stops the click from selecting. Key presses are
    // recorded and consumed. Everything else goes to QWidget.
    bool event(QEvent* e) override {
        if (auto* m = MxIconClickEvent::As(e, kMxListCtrlEx)) {
            clicks.push_back({m->request.row, m->request.list});
            m->answer = answer;
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            keys.push_back(static_cast<QKeyEvent*>(e)->key());
            return true;
        }
        return QWidget::event(e);
    }
    // Pairs of row and sending list, in arrival order.
    std::vector<std::pair<int, MxListCtrlEx*>> clicks;
    std::vector<int> keys;
    // The reply to the next icon click; true by default.
    bool answer = true;
};

// A 16x16 pixmap of one colour. Red and blue are small images 0 and 1 and green is a state image,
// so a pixel check can tell which was drawn.
QPixmap Solid(QColor c) {
    QPixmap p(16, 16);
    p.fill(c);
    return p;
}

// The colour used for both the list and the text background, so an unselected row's pixel equals
// kBack.rgb().
const QColor kBack(192, 220, 192);

class MxListCtrlExTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.resize(320, 220);
        list = new MxListCtrlEx(&owner);
        list->setGeometry(0, 0, 320, 220);
        list->setFont(MakeFont(QStringLiteral("MS Sans Serif"), -11));
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->SetOwnerDraw(true);
        list->SetShowSelectionAlways(true);
        // The columns end at x 150, 210 and 290 inside a 320-pixel list, leaving room to the right
        // of the last column.
        list->InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, 150);
        list->InsertColumn(1, QStringLiteral("Size"), Qt::AlignRight, 60);
        list->InsertColumn(2, QStringLiteral("Date"), Qt::AlignLeft, 80);
        list->SetImageList({Solid(Qt::red), Solid(Qt::blue)}, MxListCtrlEx::kSmallImages);
        list->SetTextColour(Qt::black);
        list->SetTextBackColour(kBack);
        list->SetBackColour(kBack);
        const char* names[] = {"Harbour Lights.mp3", "Signal Fires.mp3", "Web files", "Copper Wire.mp3", "Northbound.mp3", "Ferryman.mp3"};
        for (int i = 0; i < 6; ++i) {
            // Images alternate 0, 1, 0 and so on. Row 2 ("Web files") gets the separator data and
            // every other row gets i + 1. Sizes run "0 KB" to "500 KB", so row 4 reads "400 KB".
            list->InsertItem(i, QString::fromLatin1(names[i]), i % 2, i == 2 ? MxListCtrlEx::kSeparatorData : i + 1);
            list->SetItemText(i, 1, QStringLiteral("%1 KB").arg(i * 100));
        }
        // Showing and pumping events lays the list out, so later row rectangles and renders have
        // real geometry.
        owner.show();
        QApplication::processEvents();
    }

    // Sends press then release straight to the viewport at viewport coordinates, with the
    // modifiers on both events. There is no queue and no double-click timing, so two Press calls
    // stay two single clicks.
    void Press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(list->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton, mods);
        QCoreApplication::sendEvent(list->viewport(), &release);
    }

    // Leftmost and rightmost dark (text) pixels inside box of the rows area; (-1, -1) when none.
    std::pair<int, int> Ink(const QRect& box) {
        const QImage shown = Render(list->viewport());
        int left = -1;
        int right = -1;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                // qGray below 100 counts as ink. kBack comes to about 206 and the grey separator
                // to 128, so only dark text passes.
                if (qGray(shown.pixel(x, y)) < 100) {
                    left = left < 0 ? x : std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return {left, right};
    }

    QApplication& app = zanto::testkit::QtApp();  // before any widget
    Owner owner;
    // Created afresh in each SetUp and owned by owner through its parent.
    MxListCtrlEx* list = nullptr;
};

}  // namespace

TEST_F(MxListCtrlExTest, SeparatorRowsAreGreyUnselectableAndUnnumbered) {
    // The callback numbers rows from 1. The separator's label is expected unnumbered, so the
    // callback is not applied to it.
    list->SetLabelCallback([](QString& text, int row, qintptr) { text = QStringLiteral("%1. %2").arg(row + 1).arg(text); });
    EXPECT_EQ(list->DisplayedLabel(0), QStringLiteral("1. Harbour Lights.mp3"));
    EXPECT_EQ(list->DisplayedLabel(2), QStringLiteral("Web files"));

    // A separator refuses selection by call, by click and by selectAll, while selectAll still
    // selects ordinary rows such as row 3.
    list->SetItemSelected(2, true);
    EXPECT_FALSE(list->IsItemSelected(2));
    Press(list->GetItemRectEx(2, MxListCtrlEx::kLabel).center());
    EXPECT_FALSE(list->IsItemSelected(2));
    list->selectAll();
    EXPECT_FALSE(list->IsItemSelected(2));
    EXPECT_TRUE(list->IsItemSelected(3));
    // A row that becomes a separator loses its selection.
    list->SetItemData(3, MxListCtrlEx::kSeparatorData);
    EXPECT_FALSE(list->IsItemSelected(3));
    list->clearSelection();

    list->SetItemSelected(1, true);
    // The separator is grey 128 at x 1, so no icon is drawn there, and it reaches the right edge.
    // The selected row is navy to the right edge, while row 0 shows the plain background.
    const QImage shown = Render(list->viewport());
    const int right = list->viewport()->width() - 1;
    const QRect separator = list->GetItemRectEx(2, MxListCtrlEx::kBounds);
    EXPECT_EQ(shown.pixel(1, separator.center().y()), qRgb(128, 128, 128)) << "grey from the left edge, no icon";
    EXPECT_EQ(shown.pixel(right, separator.top() + 1), qRgb(128, 128, 128));
    const QRect selected = list->GetItemRectEx(1, MxListCtrlEx::kBounds);
    EXPECT_EQ(shown.pixel(right, selected.top() + 1), qRgb(0, 0, 128)) << "highlight reaches the right edge";
    EXPECT_EQ(shown.pixel(right, list->GetItemRectEx(0, MxListCtrlEx::kBounds).top() + 1), kBack.rgb());
}

TEST_F(MxListCtrlExTest, LongTextsAreCutAndCutCellsAreLeftAligned) {
    list->SetItemText(0, 0, QStringLiteral("An extremely long name that cannot possibly fit the first column.mp3"));
    const QString shown = list->DisplayedLabel(0);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
    const QRect label = list->GetItemRectEx(0, MxListCtrlEx::kLabel);
    // The cut label plus 4 pixels must fit between the label's left and the first column's end at
    // x 150.
    EXPECT_LE(list->fontMetrics().horizontalAdvance(shown) + 4, 150 - label.left());

    list->SetItemText(1, 1, QStringLiteral("123,456,789 KB"));
    // The Size column covers x 150 to 209.
    const int sizeLeft = 150;
    const int sizeRight = 150 + 60 - 1;
    const QRect fits = list->GetItemRectEx(3, MxListCtrlEx::kBounds);
    const auto [fitLeft, fitRight] = Ink(QRect(sizeLeft, fits.top(), 60, fits.height()));
    // Row 3's "300 KB" fits: its ink ends within 8 pixels (6 of margin, 2 of slack) of the
    // column's right edge and starts more than 10 pixels in.
    EXPECT_GE(fitRight, sizeRight - 6 - 2) << "a size that fits is right-aligned";
    EXPECT_GT(fitLeft, sizeLeft + 10);
    const QRect cut = list->GetItemRectEx(1, MxListCtrlEx::kBounds);
    const auto [cutLeft, cutRight] = Ink(QRect(sizeLeft, cut.top(), 60, cut.height()));
    // Row 1's long size is cut and drawn from the left: its ink starts within 8 pixels of x 150
    // and stops at least 6 short of x 209.
    EXPECT_LE(cutLeft, sizeLeft + 6 + 2) << "a cut size is left-aligned";
    EXPECT_LE(cutRight, sizeRight - 6);
}

TEST_F(MxListCtrlExTest, IconClicksGoToTheParentTextClicksSelect) {
    list->SetIconClick(true);
    const QPoint icon = list->GetItemRectEx(1, MxListCtrlEx::kIcon).center();
    Press(icon);
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].first, 1);
    EXPECT_EQ(owner.clicks[0].second, list);
    EXPECT_FALSE(list->IsItemSelected(1)) << "a true answer consumes the click";

    owner.answer = false;
    // The same icon again; the count grows to two and the false answer lets the row be selected.
    Press(icon);
    EXPECT_EQ(owner.clicks.size(), 2u);
    EXPECT_TRUE(list->IsItemSelected(1)) << "a false answer lets the click select";

    // A press on a label sends no request and selects.
    Press(list->GetItemRectEx(4, MxListCtrlEx::kLabel).center());
    EXPECT_EQ(owner.clicks.size(), 2u);
    EXPECT_TRUE(list->IsItemSelected(4));

    // With icon clicks off, a press on an icon just selects, and no request is sent.
    list->SetIconClick(false);
    Press(list->GetItemRectEx(5, MxListCtrlEx::kIcon).center());
    EXPECT_EQ(owner.clicks.size(), 2u);
    EXPECT_TRUE(list->IsItemSelected(5));
}

TEST_F(MxListCtrlExTest, HitTestKnowsThePlaceBelowTheLastRow) {
    const QRect last = list->GetItemRectEx(5, MxListCtrlEx::kBounds);
    const int h = last.height();
    const int right = list->viewport()->width() - 1;
    // Each case is a point, a row part and the row HitTestEx should return. The number of rows (6)
    // marks the place below the last row. That place covers one row height: from last.bottom() + 1
    // to last.bottom() + h gives 6, and one pixel lower gives -1. A label point tested for the
    // icon part gives -1.
    struct {
        QPoint at;
        MxListCtrlEx::Part part;
        int row;
    } cases[] = {
        {list->GetItemRectEx(0, MxListCtrlEx::kBounds).center(), MxListCtrlEx::kBounds, 0},
        {QPoint(right, list->GetItemRectEx(3, MxListCtrlEx::kBounds).center().y()), MxListCtrlEx::kBounds, 3},
        {QPoint(right, list->GetItemRectEx(3, MxListCtrlEx::kBounds).center().y()), MxListCtrlEx::kLabel, 3},
        {QPoint(10, last.bottom() + 1), MxListCtrlEx::kBounds, 6},
        {QPoint(10, last.bottom() + h), MxListCtrlEx::kBounds, 6},
        {QPoint(10, last.bottom() + h + 1), MxListCtrlEx::kBounds, -1},
        {list->GetItemRectEx(2, MxListCtrlEx::kIcon).center(), MxListCtrlEx::kIcon, 2},
        {list->GetItemRectEx(2, MxListCtrlEx::kLabel).center(), MxListCtrlEx::kIcon, -1},
        {list->GetItemRectEx(5, MxListCtrlEx::kIcon).center() + QPoint(0, h), MxListCtrlEx::kIcon, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(list->HitTestEx(c.at, c.part), c.row) << c.at.x() << "," << c.at.y() << " part " << c.part;

    // Scrolled, the rows move and so does the place below the last one.
    list->DeleteAllItems();
    for (int i = 0; i < 40; ++i) list->InsertItem(i, QStringLiteral("Row %1").arg(i), 0, i + 1);
    list->scrollToBottom();
    QApplication::processEvents();
    const QRect bottom = list->GetItemRectEx(39, MxListCtrlEx::kBounds);
    EXPECT_TRUE(list->RowsRect().contains(bottom.center()));
    EXPECT_EQ(list->HitTestEx(bottom.center(), MxListCtrlEx::kBounds), 39);
    EXPECT_EQ(list->HitTestEx(bottom.center() + QPoint(0, bottom.height()), MxListCtrlEx::kBounds), 40);

    list->DeleteAllItems();
    // With no rows, the place below the last row gives -1 too.
    EXPECT_EQ(list->HitTestEx(QPoint(10, 5), MxListCtrlEx::kBounds), -1);
}

TEST_F(MxListCtrlExTest, EveryRowsIconIsHitAtEveryScrollPosition) {
    list->DeleteAllItems();
    for (int i = 0; i < 60; ++i) list->InsertItem(i, QStringLiteral("Row %1").arg(i), i % 2, i + 1);
    QApplication::processEvents();
    const QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Scroll value 1 sits beside 0 to catch off-by-one shifts; half and the maximum cover the
    // rest.
    for (int scroll : {0, 1, bar->maximum() / 2, bar->maximum()}) {
        list->verticalScrollBar()->setValue(scroll);
        QApplication::processEvents();
        for (int row = 0; row < 60; ++row) {
            const QRect icon = list->GetItemRectEx(row, MxListCtrlEx::kIcon);
            // Only icons overlapping the visible rows area are checked, at both corners and the
            // centre.
            if (!list->RowsRect().intersects(icon)) continue;
            for (QPoint at : {icon.topLeft(), icon.center(), icon.bottomRight()}) {
                EXPECT_EQ(list->HitTestEx(at, MxListCtrlEx::kIcon), row) << "scroll " << scroll << " at " << at.y();
            }
            const QRect label = list->GetItemRectEx(row, MxListCtrlEx::kLabel);
            EXPECT_EQ(list->HitTestEx(label.center(), MxListCtrlEx::kLabel), row) << "scroll " << scroll;
            EXPECT_EQ(list->HitTestEx(label.center(), MxListCtrlEx::kIcon), -1) << "scroll " << scroll;
        }
    }
}

TEST_F(MxListCtrlExTest, IconClickOnALowRowReachesTheParent) {
    list->DeleteAllItems();
    // Eleven rows put row 10 low in the viewport; the ASSERT makes sure its icon is still fully
    // inside the rows area.
    for (int i = 0; i < 11; ++i) list->InsertItem(i, QStringLiteral("Row %1").arg(i), 0, i + 1);
    list->SetIconClick(true);
    QApplication::processEvents();
    const QRect icon = list->GetItemRectEx(10, MxListCtrlEx::kIcon);
    ASSERT_TRUE(list->RowsRect().contains(icon));
    Press(icon.center());
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].first, 10);
    // The owner's default true answer consumes the click, so row 10 stays unselected.
    EXPECT_FALSE(list->IsItemSelected(10));
}

TEST_F(MxListCtrlExTest, InsertionMarkMovesFromARowToBelowTheLast) {
    const QImage plain = Render(list->viewport());
    list->SetInsertionMark(3);
    // The mark at row 3 is a 2-pixel band starting at row 3's label top.
    const QRect above3 = list->InsertionBand();
    EXPECT_EQ(above3.top(), list->GetItemRectEx(3, MxListCtrlEx::kLabel).top());
    EXPECT_EQ(above3.height(), 2);

    // A mark at the row count is drawn below the last row, lined up with its label.
    list->SetInsertionMark(list->ItemCount());
    const QRect band = list->InsertionBand();
    const QRect lastLabel = list->GetItemRectEx(5, MxListCtrlEx::kLabel);
    EXPECT_EQ(band, QRect(lastLabel.left(), lastLabel.bottom() + 1, lastLabel.width(), 2));
    const QImage marked = Render(list->viewport());
    // Row 3 is drawn as before; the band below the last row is a checkerboard of black and white.
    EXPECT_EQ(marked.copy(list->GetItemRectEx(3, MxListCtrlEx::kBounds)), plain.copy(list->GetItemRectEx(3, MxListCtrlEx::kBounds)));
    for (int x = band.left(); x < band.left() + 16; ++x) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            // Pixels whose coordinates sum to an even number are black and the rest white, checked
            // over the band's first 16 columns.
            const QRgb expected = ((x + y) % 2 == 0) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            EXPECT_EQ(marked.pixel(x, y), expected) << x << "," << y;
        }
    }
    // -1 removes the mark; the band becomes null and the render matches the unmarked one.
    list->SetInsertionMark(-1);
    EXPECT_TRUE(list->InsertionBand().isNull());
    EXPECT_EQ(Render(list->viewport()), plain);
}

TEST_F(MxListCtrlExTest, HeaderPastTheLastColumnShowsTheFillColour) {
    const QColor fill(40, 90, 160);
    list->Header()->SetFillColour(fill);
    QApplication::processEvents();
    const QImage shown = Render(list->Header());
    // end is one past the last column's right pixel. The ASSERT guarantees a few fill columns to
    // check. The inner ASSERT stops at the first wrong pixel.
    const int end = list->header()->sectionViewportPosition(2) + list->header()->sectionSize(2);
    ASSERT_LT(end + 2, shown.width());
    for (int x = end + 1; x < shown.width(); ++x)
        for (int y = 0; y < shown.height(); ++y) ASSERT_EQ(shown.pixel(x, y), fill.rgb()) << x << "," << y;
}

TEST_F(MxListCtrlExTest, DeleteKeyAlsoReachesTheOwner) {
    list->setFocus();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &del);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(list, &a);
    // Only Delete is passed to the owner; a plain letter key is not.
    EXPECT_EQ(owner.keys, std::vector<int>{Qt::Key_Delete});
}

TEST_F(MxListCtrlExTest, RenamingReportsTheNewTextToTheOwner) {
    QSignalSpy edited(list, &MxListCtrlEx::LabelEdited);
    // A separator opens no editor.
    list->EditLabel(2);  // a separator cannot be renamed
    EXPECT_EQ(list->viewport()->findChild<QLineEdit*>(), nullptr);
    list->EditLabel(0);
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Harbour Lights.mp3"));
    editor->setText(QStringLiteral("Harbour Lights (live).mp3"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return commits the edit.
    QCoreApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toInt(), 0);
    EXPECT_EQ(edited.at(0).at(1).toString(), QStringLiteral("Harbour Lights (live).mp3"));
    // The list reports the new text through LabelEdited but keeps the old text; the receiver
    // decides whether to rename.
    EXPECT_EQ(list->ItemText(0, 0), QStringLiteral("Harbour Lights.mp3")) << "the owner decides";
}

TEST_F(MxListCtrlExTest, InsertingAColumnMovesLaterCellsRight) {
    list->SetItemText(4, 2, QStringLiteral("1999-06-12"));
    // The new column goes in at index 1, so row 4's "400 KB" moves to column 2 and its date to
    // column 3. The new cell is empty, and the header widths follow the columns.
    list->InsertColumn(1, QStringLiteral("Property"), Qt::AlignHCenter, 70);
    EXPECT_EQ(list->ColumnCount(), 4);
    EXPECT_EQ(list->ItemText(4, 0), QStringLiteral("Northbound.mp3"));
    EXPECT_EQ(list->ItemText(4, 1), QString());
    EXPECT_EQ(list->ItemText(4, 2), QStringLiteral("400 KB"));
    EXPECT_EQ(list->ItemText(4, 3), QStringLiteral("1999-06-12"));
    EXPECT_EQ(list->header()->sectionSize(1), 70);
    EXPECT_EQ(list->header()->sectionSize(2), 60);
}

TEST_F(MxListCtrlExTest, StateImagesComeFirstThenIconThenLabel) {
    const int left = list->GetItemRectEx(0, MxListCtrlEx::kBounds).left();
    EXPECT_EQ(list->GetItemRectEx(0, MxListCtrlEx::kIcon).left(), left);
    // A 16-pixel state image moves the icon 16 pixels right of the row's left, and the label
    // starts right after the icon.
    list->SetImageList({Solid(Qt::green)}, MxListCtrlEx::kStateImages);
    EXPECT_EQ(list->StateImageWidth(), 16);
    list->SetItemStateImage(0, 1);
    const QRect icon = list->GetItemRectEx(0, MxListCtrlEx::kIcon);
    const QRect label = list->GetItemRectEx(0, MxListCtrlEx::kLabel);
    EXPECT_EQ(icon.left(), left + 16);
    EXPECT_EQ(label.left(), icon.right() + 1);
    const QImage shown = Render(list->viewport());
    // The state image is green at x left + 8, and row 0's small image 0 is red at the icon's
    // centre.
    EXPECT_EQ(shown.pixel(left + 8, icon.center().y()), qRgb(0, 255, 0)) << "state image";
    EXPECT_EQ(shown.pixel(icon.center()), qRgb(255, 0, 0)) << "small icon 0";
    // The label keeps the whole rest of the first column.
    list->SetItemText(0, 0, QString(80, QLatin1Char('W')));
    const QString fitted = list->DisplayedLabel(0);
    // The room runs from the label's left to the first column's end at 150, with 4 pixels of
    // padding. The fitted text must fit, and one more W before "..." must not, so the cut keeps as
    // many characters as fit.
    const int room = 150 - label.left();
    EXPECT_LE(list->fontMetrics().horizontalAdvance(fitted) + 4, room);
    ASSERT_TRUE(fitted.endsWith(QStringLiteral("...")));
    EXPECT_GT(list->fontMetrics().horizontalAdvance(fitted.chopped(3) + QStringLiteral("W...")) + 4, room);
}

TEST_F(MxListCtrlExTest, RightOfTheLastColumnIsStillTheRow) {
    // The columns end at 290, and x lies 3 pixels from the right of the 320-pixel viewport.
    const int columnsEnd = 150 + 60 + 80;
    const int x = list->viewport()->width() - 3;
    ASSERT_GT(x, columnsEnd) << "the point lies past the last column";
    const auto at = [&](int row) { return QPoint(x, list->GetItemRectEx(row, MxListCtrlEx::kBounds).center().y()); };
    list->SetItemSelected(0, true);
    // A plain click selects row 3 alone; a Ctrl click adds row 4, making two.
    Press(at(3));
    EXPECT_TRUE(list->IsItemSelected(3)) << "the click selects the row it is on";
    EXPECT_FALSE(list->IsItemSelected(0)) << "and only it";
    Press(at(4), Qt::ControlModifier);
    EXPECT_TRUE(list->IsItemSelected(3));
    EXPECT_TRUE(list->IsItemSelected(4));
    EXPECT_EQ(list->SelectedCount(), 2);

    QSignalSpy doubled(list, &QTreeWidget::itemDoubleClicked);
    // A press then a double-click event on the same row emits one itemDoubleClicked, for row 5's
    // item.
    Press(at(5));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at(5)), list->viewport()->mapToGlobal(QPointF(at(5))), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &dbl);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.at(0).at(0).value<QTreeWidgetItem*>(), list->topLevelItem(5));

    // The separator row stays unselectable there too; far below the rows a click still clears.
    Press(at(2));
    EXPECT_FALSE(list->IsItemSelected(2));
    const QRect last = list->GetItemRectEx(5, MxListCtrlEx::kBounds);
    // Two rows and two pixels below the last row lies past the one-row place below it, so the
    // press hits no row and clears the selection.
    Press(QPoint(x, last.bottom() + 2 * last.height() + 2));
    EXPECT_EQ(list->SelectedCount(), 0);
}

// The count is kept from the selection's changes; whatever the list goes through it must agree
// with the rows that are selected.
TEST_F(MxListCtrlExTest, TheSelectedCountFollowsEveryChange) {
    // A fixed seed makes a failing sequence repeat. pick(n) returns 0 to n - 1, or 0 when n is 0
    // or less, so steps still run on an empty list with row 0.
    std::mt19937 random(19);
    const auto pick = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
    const auto rowPoint = [&](int row) { return list->GetItemRectEx(row, MxListCtrlEx::kBounds).center(); };
    int nextData = 100;
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"select one", [&] { list->SetItemSelected(pick(list->ItemCount()), true); }},
        {"deselect one", [&] { list->SetItemSelected(pick(list->ItemCount()), false); }},
        {"select a range over every column",
         [&] {
             const int top = pick(list->ItemCount());
             // A range of up to five rows over all three columns. top is greater than bottom only
             // when the list is empty (0 against -1).
             const int bottom = std::min(list->ItemCount() - 1, top + pick(5));
             if (top > bottom) return;
             list->selectionModel()->select(QItemSelection(list->model()->index(top, 0), list->model()->index(bottom, 2)),
                                            QItemSelectionModel::Select);
         }},
        {"deselect a row over every column",
         [&] {
             const int row = pick(list->ItemCount());
             list->selectionModel()->select(QItemSelection(list->model()->index(row, 0), list->model()->index(row, 2)),
                                            QItemSelectionModel::Deselect);
         }},
        {"select all", [&] { list->selectAll(); }},
        {"clear", [&] { list->clearSelection(); }},
        {"click", [&] { if (list->ItemCount() > 0) Press(rowPoint(pick(std::min(list->ItemCount(), 8)))); }},
        {"shift click", [&] { if (list->ItemCount() > 0) Press(rowPoint(pick(std::min(list->ItemCount(), 8))), Qt::ShiftModifier); }},
        {"control click", [&] { if (list->ItemCount() > 0) Press(rowPoint(pick(std::min(list->ItemCount(), 8))), Qt::ControlModifier); }},
        {"delete a row", [&] { list->DeleteItem(pick(list->ItemCount())); }},
        {"remove a run", [&] {
             const int first = pick(list->ItemCount());
             // The run is capped at the rows left from first; on an empty list count is 0 and
             // nothing is removed.
             const int count = std::min(list->ItemCount() - first, 1 + pick(4));
             if (count > 0) list->model()->removeRows(first, count);
         }},
        {"insert rows", [&] { list->InsertItems(pick(list->ItemCount() + 1), {QStringLiteral("a"), QStringLiteral("b")}, {0, 1}, {nextData++, nextData++}); }},
        {"make a separator", [&] { list->SetItemData(pick(list->ItemCount()), MxListCtrlEx::kSeparatorData); }},
        {"make a separator a row again", [&] { list->SetItemData(pick(list->ItemCount()), nextData++); }},
        {"empty and refill", [&] {
             // Refills only when pick gives 0, so this step rarely empties the list.
             if (pick(6) != 0) return;
             list->DeleteAllItems();
             for (int i = 0; i < 6; ++i) list->InsertItem(i, QStringLiteral("r%1").arg(i), 0, nextData++);
         }},
    };
    // After every one of 600 random steps, the selected rows are counted one by one and must equal
    // SelectedCount. The ASSERT stops at the first mismatch and names the step and turn.
    for (int turn = 0; turn < 600; ++turn) {
        const auto& s = steps[size_t(pick(int(std::size(steps))))];
        s.step();
        int selected = 0;
        for (int row = 0; row < list->ItemCount(); ++row) selected += list->IsItemSelected(row) ? 1 : 0;
        ASSERT_EQ(list->SelectedCount(), selected) << "after " << s.name << " at turn " << turn;
    }
}
