/*
 * Paints the pictures with vector calls, so no image files are loaded. The product pictures use
 * fixed pixel coordinates on a transparent canvas, while the icons are functions handed to
 * ui_text::DrawnIcon that work in fractions of the width they are given. Shapes are painted back
 * to front, and the Draw functions leave the pen and brush changed, which is harmless because each
 * picture has its own painter. Arc angles are in sixteenths of a degree and run anticlockwise from
 * three o'clock.
 */
#include "updater/ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "ui_text/window.h"

namespace updater::ui {

namespace {

// The shapes are written for this size, many of them centred on x = 20.5. A change here crops them
// or adds a margin but does not scale them.
constexpr int kPictureWidth = 41;
constexpr int kPictureHeight = 35;

QPixmap Blank(int w, int h) {
  QPixmap pm(w, h);
  // A new pixmap's pixels are undefined until it is filled.
  pm.fill(Qt::transparent);
  return pm;
}

// A policy shield with a tick: the agency software.
void DrawShield(QPainter& p) {
  QPainterPath shield;
  // The two sides mirror each other about x = 20.5: the top corners at 32 and 9 both lie 11.5 away
  // from it.
  shield.moveTo(20.5, 3);
  shield.lineTo(32, 7);
  shield.cubicTo(32, 20, 27, 27, 20.5, 32);
  shield.cubicTo(14, 27, 9, 20, 9, 7);
  shield.closeSubpath();
  p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1.5));
  p.setBrush(QColor(0x4a, 0x86, 0xd4));
  p.drawPath(shield);
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(15, 17), QPointF(19.5, 22), QPointF(27, 12)}));
}

// A globe: the web-based internet-service software.
void DrawGlobe(QPainter& p) {
  const QRectF globe(7.5, 3.5, 26, 26);
  p.setPen(QPen(QColor(0x0b, 0x6e, 0x4f), 1.5));
  p.setBrush(QColor(0x7f, 0xd1, 0xb9));
  p.drawEllipse(globe);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(14.5, 3.5, 12, 26));
  p.drawLine(QPointF(7.5, 16.5), QPointF(33.5, 16.5));
  p.drawLine(QPointF(20.5, 3.5), QPointF(20.5, 29.5));
  p.setPen(QPen(QColor(0xe0, 0x6c, 0x00), 2));
  // Only the upper half of the ellipse is drawn. The whole one would reach y = 36, below the
  // picture's 35 rows.
  p.drawArc(QRectF(2, 26, 37, 10), 0, 180 * 16);
}

// A folder with a sheet: office automation and files.
void DrawFolder(QPainter& p) {
  p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 1.2));
  p.setBrush(QColor(0xf2, 0xc1, 0x4e));
  p.drawRect(QRectF(6, 10, 29, 20));
  p.drawRect(QRectF(6, 7, 11, 4));
  p.setBrush(Qt::white);
  p.setPen(QPen(Qt::gray, 1));
  p.drawRect(QRectF(11, 4, 19, 14));
  for (int y = 8; y <= 14; y += 3) p.drawLine(14, y, 27, y);
  p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 1.2));
  p.setBrush(QColor(0xf7, 0xd3, 0x7a));
  // The front flap comes last and starts at y = 16, so it covers the foot of the sheet, which ends
  // at 18, and the sheet seems to stand in the folder.
  p.drawRect(QRectF(6, 16, 29, 14));
}

// A cut gem: jewellery design.
void DrawGem(QPainter& p) {
  const QPolygonF outline(
      {QPointF(11, 8), QPointF(30, 8), QPointF(36, 15), QPointF(20.5, 32), QPointF(5, 15)});
  p.setPen(QPen(QColor(0x5b, 0x1f, 0x8c), 1.3));
  p.setBrush(QColor(0xb9, 0x8c, 0xe8));
  p.drawPolygon(outline);
  p.drawLine(QPointF(5, 15), QPointF(36, 15));
  // The facet lines meet the widest line at x = 15 and 26 and run on to the tip at (20.5, 32).
  p.drawPolyline(QPolygonF({QPointF(11, 8), QPointF(15, 15), QPointF(20.5, 32)}));
  p.drawPolyline(QPolygonF({QPointF(30, 8), QPointF(26, 15), QPointF(20.5, 32)}));
  p.drawPolyline(QPolygonF({QPointF(15, 15), QPointF(20.5, 8), QPointF(26, 15)}));
}

// A steaming cup: restaurants and coffee shops.
void DrawCup(QPainter& p) {
  p.setPen(QPen(QColor(0x6b, 0x3e, 0x26), 1.5));
  p.setBrush(QColor(0xc8, 0x8b, 0x5a));
  QPainterPath cup;
  cup.moveTo(8, 14);
  cup.lineTo(28, 14);
  cup.lineTo(26, 28);
  cup.cubicTo(25, 31, 11, 31, 10, 28);
  cup.closeSubpath();
  p.drawPath(cup);
  p.setBrush(Qt::NoBrush);
  // From -90 degrees through 180 is the right half of the ellipse, x 28.5 to 33, so the handle
  // starts at the cup's side and is not drawn across it.
  p.drawArc(QRectF(24, 16, 9, 8), -90 * 16, 180 * 16);
  p.drawLine(QPointF(5, 32), QPointF(31, 32));
  p.setPen(QPen(QColor(0x99, 0x99, 0x99), 1.3));
  for (double x : {13.0, 18.0, 23.0}) {
    QPainterPath steam;
    steam.moveTo(x, 11);
    // The control points lie 2 to the left and then 2 to the right, which bends each wisp into an
    // S.
    steam.cubicTo(x - 2, 8, x + 2, 6, x, 3);
    p.drawPath(steam);
  }
}

// A stack of coins: instalments received and paid.
void DrawCoins(QPainter& p) {
  p.setPen(QPen(QColor(0x8c, 0x6d, 0x00), 1.2));
  p.setBrush(QColor(0xf5, 0xc5, 0x18));
  // Painted from the bottom up, tops at y = 24, 19, 14 and 9, so each coin hides the upper part of
  // the one beneath it.
  for (int i = 0; i < 4; ++i) p.drawEllipse(QRectF(6, 24 - i * 5, 20, 8));
  p.setBrush(QColor(0xfa, 0xdb, 0x5f));
  p.drawEllipse(QRectF(21, 12, 15, 15));
  p.setPen(QPen(QColor(0x8c, 0x6d, 0x00), 1.5));
  p.drawLine(QPointF(28.5, 15), QPointF(28.5, 24));
}

// A screen touched by a fingertip: sales on touch screens.
void DrawTouchScreen(QPainter& p) {
  p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.5));
  p.setBrush(QColor(0x2b, 0x57, 0x97));
  p.drawRoundedRect(QRectF(5, 4, 31, 21), 2, 2);
  p.setBrush(QColor(0x55, 0x55, 0x55));
  p.drawRect(QRectF(17, 25, 7, 4));
  p.drawRect(QRectF(12, 29, 17, 3));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 200));
  // Two translucent whites overlap: a nearly solid spot of radius 4 and a faint halo of radius 8.
  // With no pen they have no outline.
  p.drawEllipse(QPointF(22, 14), 4, 4);
  p.setBrush(QColor(255, 255, 255, 90));
  p.drawEllipse(QPointF(22, 14), 8, 8);
}

}  // namespace

QPixmap ProductPicture(int item) {
  QPixmap pm = Blank(kPictureWidth, kPictureHeight);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (item) {
    case 0:
      DrawShield(p);
      break;
    case 1:
      DrawGlobe(p);
      break;
    case 2:
      DrawFolder(p);
      break;
    case 3:
      DrawGem(p);
      break;
    case 4:
      DrawCup(p);
      break;
    case 5:
      DrawCoins(p);
      break;
    // Takes item 6 and any number outside the list, so the picture is never left blank.
    default:
      DrawTouchScreen(p);
      break;
  }
  return pm;
}

QIcon StartGlyph() {
  // Two arrows turning: the database brought up to date.
  return ui_text::DrawnIcon([](QPainter& p, const QRectF& r) {
    // Positions count from 0 in units of the width, so the drawing relies on a square rectangle
    // that starts at the origin. The other icons here do the same.
    const double s = r.width();
    p.setPen(QPen(QColor(0x1b, 0x8a, 0x2e), s / 8, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = r.adjusted(s * 0.18, s * 0.18, -s * 0.18, -s * 0.18);
    // The arcs cover 30 to 180 and 210 to 360 degrees. Their ends at the far left and far right
    // carry the heads: the left one points down and the right one up, so both turn anticlockwise.
    p.drawArc(ring, 30 * 16, 150 * 16);
    p.drawArc(ring, 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x8a, 0x2e));
    p.drawPolygon(QPolygonF(
        {QPointF(s * 0.02, s * 0.42), QPointF(s * 0.34, s * 0.42), QPointF(s * 0.18, s * 0.62)}));
    p.drawPolygon(QPolygonF(
        {QPointF(s * 0.98, s * 0.58), QPointF(s * 0.66, s * 0.58), QPointF(s * 0.82, s * 0.38)}));
  });
}

QIcon ExitGlyph() {
  // A door with an arrow leaving it.
  return ui_text::DrawnIcon([](QPainter& p, const QRectF& r) {
    const double s = r.width();
    p.setPen(QPen(QColor(0x80, 0x30, 0x10), s / 16));
    p.setBrush(QColor(0xc0, 0x60, 0x30));
    p.drawRect(QRectF(s * 0.45, s * 0.1, s * 0.42, s * 0.8));
    p.setPen(QPen(QColor(0xc0, 0x10, 0x10), s / 8, Qt::SolidLine, Qt::RoundCap));
    // Drawn after the door, because the shaft starts inside it at 0.55 and points out to the left.
    p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.55, s * 0.5));
    p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.25, s * 0.35));
    p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.25, s * 0.65));
  });
}

QIcon ConsoleGlyph() {
  // A console window with a prompt.
  return ui_text::DrawnIcon([](QPainter& p, const QRectF& r) {
    const double s = r.width();
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), s / 16));
    p.setBrush(QColor(0x20, 0x28, 0x38));
    p.drawRect(r.adjusted(s * 0.06, s * 0.12, -s * 0.06, -s * 0.12));
    p.setPen(QPen(QColor(0x6c, 0xe0, 0x6c), s / 10, Qt::SolidLine, Qt::RoundCap));
    p.drawPolyline(QPolygonF(
        {QPointF(s * 0.22, s * 0.36), QPointF(s * 0.38, s * 0.5), QPointF(s * 0.22, s * 0.64)}));
    p.drawLine(QPointF(s * 0.46, s * 0.66), QPointF(s * 0.72, s * 0.66));
  });
}

QIcon WindowIcon() {
  // A database drum with an arrow pointing up.
  return ui_text::DrawnIcon([](QPainter& p, const QRectF& r) {
    const double s = r.width();
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), s / 20));
    p.setBrush(QColor(0x4a, 0x86, 0xd4));
    // The order makes the drum: the lower ellipse hides the body's bottom edge at 0.82, and the
    // lighter lid hides its top edge at 0.22.
    p.drawRect(QRectF(s * 0.1, s * 0.22, s * 0.55, s * 0.6));
    p.drawEllipse(QRectF(s * 0.1, s * 0.72, s * 0.55, s * 0.2));
    p.setBrush(QColor(0x8c, 0xb8, 0xee));
    p.drawEllipse(QRectF(s * 0.1, s * 0.12, s * 0.55, s * 0.2));
    p.setPen(QPen(QColor(0x1b, 0x8a, 0x2e), s / 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.82, s * 0.9), QPointF(s * 0.82, s * 0.3));
    p.drawLine(QPointF(s * 0.82, s * 0.3), QPointF(s * 0.68, s * 0.45));
    p.drawLine(QPointF(s * 0.82, s * 0.3), QPointF(s * 0.96, s * 0.45));
  });
}

}  // namespace updater::ui
