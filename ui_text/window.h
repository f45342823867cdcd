// What both programs' windows share besides texts: whether a window can be shown at all, and
// icons drawn in code at the sizes a window uses.
//
// Thread safety: the user-interface thread (DrawnIcon paints pixmaps).
#pragma once

#include <QIcon>
#include <QPainter>
#include <QRectF>

namespace ui_text {

// Whether a window can be shown: on X11 and Wayland desktops the session names its display (or
// the caller names a Qt platform, such as offscreen); elsewhere the system always has one.
bool DisplayAvailable();

// An icon at 16, 24 and 32 pixels, each drawn antialiased by `draw` on a transparent square
// `r` of that side.
QIcon DrawnIcon(void (*draw)(QPainter& p, const QRectF& r));

}  // namespace ui_text
