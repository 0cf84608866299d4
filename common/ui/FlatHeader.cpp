/*
 * Paints a horizontal header view in three flat colours instead of the style's look.
 * LayoutHeaderItem decides each section's text, text box and alignment. paintSection fills the
 * section, backs the text with its own colour and draws it. paintEvent also fills the whole
 * viewport, including the space past the last section. Initialise sets white text on black and
 * must be called again if the colours are to be reset.
 */
#include "common/ui/FlatHeader.h"

#include <algorithm>

#include <QPainter>

#include "common/ui/TextUtil.h"

namespace zanto::ui {

HeaderItemLayout LayoutHeaderItem(const QFontMetrics& metrics, const QString& title, const QRect& itemRect,
                                  bool first, Qt::Alignment format) {
    HeaderItemLayout layout;
    // Titles are cut to 260 characters before being fitted to the width.
    const QString shown = title.left(260);
    // The first section gets the smaller allowance, 4 instead of 12, to match its smaller inset.
    layout.text = FitText(metrics, shown, itemRect.width(), first ? 4 : 12);
    // Text that had to be shortened is always left-aligned; a requested centre or right alignment
    // applies only to text that fits whole.
    const bool shortened = layout.text != shown;
    // For example, a section 100 wide starting at x 0 gets, unless it is the first, a text box
    // from x 6 that is 88 wide.
    const int inset = first ? 2 : 6;
    layout.textRect = itemRect.adjusted(inset, 0, -inset, 0);
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (!shortened) {
        if (format & Qt::AlignHCenter) {
            horizontal = Qt::AlignHCenter;
        } else if (format & Qt::AlignRight) {
            horizontal = Qt::AlignRight;
        }
    }
    layout.alignment = horizontal;
    return layout;
}

// The sections do not react to clicks and show no highlight or sort arrow, so only the flat
// painting is seen.
FlatHeader::FlatHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    Initialise();
}

void FlatHeader::Initialise() {
    text_ = Qt::white;
    back_ = Qt::black;
    fill_ = Qt::black;
    // Repaints so the new colours show.
    viewport()->update();
}

void FlatHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) {
        return;
    }
    painter->save();
    painter->fillRect(rect, fill_);
    const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    const QVariant align = model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole) : QVariant();
    // Sections whose model gives no alignment are left-aligned.
    const Qt::Alignment format = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignLeft;
    // The first section is judged by its on-screen position, not by its model column.
    const HeaderItemLayout layout = LayoutHeaderItem(painter->fontMetrics(), title, rect, visualIndex(logicalIndex) == 0, format);
    // The text sits on its back colour, as an opaque text background would put it.
    const QRect textBox = painter->fontMetrics().boundingRect(layout.textRect, layout.alignment | Qt::AlignVCenter | Qt::TextSingleLine, layout.text);
    painter->fillRect(textBox.intersected(rect), back_);
    painter->setPen(text_);
    painter->drawText(layout.textRect, layout.alignment | Qt::AlignVCenter | Qt::TextSingleLine, layout.text);
    painter->restore();
}

void FlatHeader::paintEvent(QPaintEvent* event) {
    {
        // This painter is ended by its scope before the base class opens its own on the same
        // viewport.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), fill_);
    }
    QHeaderView::paintEvent(event);
    // The stock header paints the room past the last item in the style's own grey; the whole
    // background is the fill colour.
    int end = 0;
    // Hidden sections are skipped; end becomes the right edge of the rightmost visible section in
    // viewport coordinates.
    for (int i = 0; i < count(); ++i) {
        if (!isSectionHidden(i)) {
            end = std::max(end, sectionViewportPosition(i) + sectionSize(i));
        }
    }
    if (end < viewport()->width()) {
        QPainter painter(viewport());
        painter.fillRect(QRect(end, 0, viewport()->width() - end, viewport()->height()), fill_);
    }
}

}  // namespace zanto::ui
