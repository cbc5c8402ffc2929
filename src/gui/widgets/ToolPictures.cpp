/*
 * Paints toolbar icons with QPainter at four sizes. Drawings maps a command name to a function
 * that draws on a 16 by 16 grid; ToolPicture scales the painter to each size, sets pen and font
 * and calls it, so a drawing is written once for all sizes. A name without an entry gets its label
 * written as text instead. Drawings that change the brush, the transform or the pen's colour wrap
 * that in save and restore, so their remaining strokes keep the common settings.
 */
#include "ToolPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>

namespace quillmar::gui {

namespace {

using Drawing = std::function<void(QPainter&, const QColor&)>;

// Lines of text, as the alignment and list pictures show them: from x, width w, at row y.
void Line(QPainter& p, double x, double y, double w)
{
    p.drawLine(QPointF(x, y), QPointF(x + w, y));
}

// startOf gets a line's width and returns its left edge. Centred, widths 12 and 8 start at 2 and
// 4; right-aligned they start at 2 and 6, so both end at 14.
void Alignment(QPainter& p, const std::function<double(double)>& startOf)
{
    const double widths[] = {12, 8, 12, 8};
    for (int row = 0; row < 4; ++row)
        Line(p, startOf(widths[row]), 3.5 + row * 3, widths[row]);
}

// The inner lines of a list moved in or out, with the arrow that says which.
void ListIndent(QPainter& p, const QColor& ink, const QPolygonF& arrow)
{
    for (int row = 0; row < 4; ++row) {
        // The first and last lines run from 2 to 14. The two inner ones start at 7, which leaves
        // the columns from 2 to 5 free for the arrow.
        const bool outer = row == 0 || row == 3;
        Line(p, outer ? 2 : 7, 3.5 + row * 3, outer ? 12 : 7);
    }
    p.save();
    p.setBrush(ink);
    p.drawPolygon(arrow);
    p.restore();
}

// An arrow turning back (undo), or mirrored, forward (redo).
void TurnArrow(QPainter& p, const QColor& ink, bool forward)
{
    p.save();
    if (forward) {
        // Together the two calls map x to 16 - x, so the arrow's left corner at 1.5 lands at 14.5.
        // With the mirroring alone the drawing would fall at negative x, outside the picture.
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath arc;
    arc.moveTo(4, 7);
    arc.cubicTo(7, 2, 15, 4, 13, 12);
    p.drawPath(arc);
    // Set only after the arc is drawn: drawPath fills with the brush, and the open curve would
    // become a solid shape.
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({{1.5, 4.5}, {6, 9}, {2, 10}}));
    p.restore();
}

// The drawings, on a 16 by 16 grid.
const std::map<QString, Drawing>& Drawings()
{
    // Built once, on the first call. Strokes already have the ink from the pen ToolPicture sets,
    // so the ink parameter is named just where a shape is filled with it.
    static const std::map<QString, Drawing> drawings = {
        {QStringLiteral("actAlignLeft"),
         [](QPainter& p, const QColor&) { Alignment(p, [](double) { return 2.0; }); }},
        {QStringLiteral("actAlignCenter"),
         [](QPainter& p, const QColor&) { Alignment(p, [](double w) { return 8 - w / 2; }); }},
        {QStringLiteral("actAlignRight"),
         [](QPainter& p, const QColor&) { Alignment(p, [](double w) { return 14 - w; }); }},
        {QStringLiteral("actAlignJustify"),
         [](QPainter& p, const QColor&) {
             for (int row = 0; row < 4; ++row)
                 Line(p, 2, 3.5 + row * 3, 12);
         }},
        {QStringLiteral("actBullets"),
         [](QPainter& p, const QColor& ink) {
             for (int row = 0; row < 3; ++row) {
                 p.save();
                 p.setBrush(ink);
                 p.drawEllipse(QPointF(3, 4 + row * 4), 1.2, 1.2);
                 p.restore();
                 Line(p, 6, 4 + row * 4, 8);
             }
         }},
        {QStringLiteral("actNumbers"),
         [](QPainter& p, const QColor&) {
             QFont small = p.font();
             // The size is in grid units and grows with the painter's scale: 5 becomes 15 pixels
             // in the 48-pixel picture.
             small.setPixelSize(5);
             p.setFont(small);
             for (int row = 0; row < 3; ++row) {
                 // The box is 5 high and starts at 1.5, so its middle is at 4, level with the line
                 // beside it; each further row moves both by 4.
                 p.drawText(QRectF(0, 1.5 + row * 4, 5, 5), Qt::AlignCenter,
                            QString::number(row + 1));
                 Line(p, 6, 4 + row * 4, 8);
             }
         }},
        {QStringLiteral("actChecklist"),
         [](QPainter& p, const QColor&) {
             for (int row = 0; row < 2; ++row) {
                 p.drawRect(QRectF(1.5, 2.5 + row * 6, 4, 4));
                 Line(p, 7.5, 4.5 + row * 6, 7);
             }
             // The tick lies inside the second box, which spans 8.5 to 12.5 in height; the first
             // box stays empty.
             p.drawPolyline(QPolygonF({{2.3, 10.5}, {3.3, 11.7}, {5.2, 9}}));
         }},
        {QStringLiteral("actIndent"),
         [](QPainter& p, const QColor& ink) {
             ListIndent(p, ink, {{2, 6}, {5, 8}, {2, 10}});
         }},
        {QStringLiteral("actOutdent"),
         [](QPainter& p, const QColor& ink) {
             ListIndent(p, ink, {{5, 6}, {2, 8}, {5, 10}});
         }},
        {QStringLiteral("actInsertTable"),
         [](QPainter& p, const QColor&) {
             // The inner lines cut the frame into thirds: 13 wide gives columns at about 5.8 and
             // 10.2, 11 high gives rows at about 6.2 and 9.8.
             p.drawRect(QRectF(1.5, 2.5, 13, 11));
             Line(p, 1.5, 6.2, 13);
             Line(p, 1.5, 9.8, 13);
             p.drawLine(QPointF(5.8, 2.5), QPointF(5.8, 13.5));
             p.drawLine(QPointF(10.2, 2.5), QPointF(10.2, 13.5));
         }},
        {QStringLiteral("actInsertPicture"),
         [](QPainter& p, const QColor&) {
             p.drawRect(QRectF(1.5, 2.5, 13, 11));
             p.drawPolyline(QPolygonF({{2, 12}, {6, 7}, {9, 10.5}, {11, 8.5}, {14, 12}}));
             p.drawEllipse(QPointF(11, 5.5), 1.2, 1.2);
         }},
        {QStringLiteral("actLink"),
         [](QPainter& p, const QColor&) {
             p.save();
             // rotate turns about the origin, so the origin goes to the middle of the grid first.
             // The two links then overlap between -1 and 1.
             p.translate(8, 8);
             p.rotate(-45);
             p.drawRoundedRect(QRectF(-7, -2.5, 8, 5), 2.5, 2.5);
             p.drawRoundedRect(QRectF(-1, -2.5, 8, 5), 2.5, 2.5);
             p.restore();
         }},
        {QStringLiteral("actColour"),
         [](QPainter& p, const QColor&) {
             p.drawPolyline(QPolygonF({{4, 11}, {8, 2}, {12, 11}}));
             Line(p, 5.8, 7.5, 4.4);
             // The bar keeps its own red whatever the ink.
             p.fillRect(QRectF(2, 12.5, 12, 2.5), QColor(204, 0, 0));
         }},
        {QStringLiteral("actHighlight"),
         [](QPainter& p, const QColor&) {
             // Filled first, so that the pen's outline lies on top of the marker stroke.
             p.fillRect(QRectF(1, 9, 14, 5), QColor(255, 236, 120));
             p.drawPolygon(QPolygonF({{5, 11}, {12, 3}, {14, 5}, {7, 13}}));
         }},
        {QStringLiteral("actClearFormat"),
         [](QPainter& p, const QColor&) {
             Line(p, 2, 3, 9);
             p.drawLine(QPointF(6.5, 3), QPointF(6.5, 13));
             p.save();
             p.setPen(QPen(QColor(204, 0, 0), 1.5));
             p.drawLine(QPointF(9, 9), QPointF(14, 14));
             p.drawLine(QPointF(14, 9), QPointF(9, 14));
             p.restore();
         }},
        {QStringLiteral("actUndo"),
         [](QPainter& p, const QColor& ink) { TurnArrow(p, ink, false); }},
        {QStringLiteral("actRedo"),
         [](QPainter& p, const QColor& ink) { TurnArrow(p, ink, true); }},
        {QStringLiteral("actPrint"),
         [](QPainter& p, const QColor&) {
             p.drawRect(QRectF(4.5, 1.5, 7, 4));
             p.drawRect(QRectF(1.5, 5.5, 13, 6));
             p.drawRect(QRectF(4.5, 9.5, 7, 5));
         }},
    };
    return drawings;
}

} // namespace

QIcon ToolPicture(const QString& name, const QString& label, const QFont& font, const QColor& ink)
{
    QIcon icon;
    const auto drawing = Drawings().find(name);
    for (const int side : {16, 24, 32, 48}) {
        QPixmap picture(side, side);
        // A new QPixmap has undefined contents, so it is cleared before anything is drawn.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (drawing != Drawings().end()) {
            // For side 24 the factor is 1.5, so the pen of 1.2 comes out 1.8 pixels wide. The
            // label branch is not scaled and works in real pixels.
            p.scale(side / 16.0, side / 16.0);
            p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.setFont(font);
            drawing->second(p, ink);
        } else {
            // The label as large as it fits.
            QFont f = font;
            // Starts at three quarters of the side, 12 pixels for 16 and 36 for 48, and shrinks by
            // one until the label's width fits. It stops at 4 pixels even if the label is still
            // wider.
            f.setPixelSize(side * 3 / 4);
            const QRect room(0, 0, side, side);
            while (f.pixelSize() > 4 &&
                   QFontMetrics(f).boundingRect(room, Qt::AlignCenter, label).width() > side)
                f.setPixelSize(f.pixelSize() - 1);
            p.setFont(f);
            p.setPen(ink);
            p.drawText(room, Qt::AlignCenter, label);
        }
        // The painter must release the pixmap before the icon takes a copy of it.
        p.end();
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace quillmar::gui
