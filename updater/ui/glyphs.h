// The pictures of the updater's windows, drawn here: one per product above the product list, the
// glyphs of the buttons and the window icon.
//
// Thread safety: the user-interface thread (pixmaps).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace updater::ui {

// The picture of product item `item` (0..6), 41 by 35 pixels.
QPixmap ProductPicture(int item);

QIcon StartGlyph();    // BitBtn2
QIcon ExitGlyph();     // BitBtn3
QIcon ConsoleGlyph();  // SpeedButton1
QIcon WindowIcon();

}  // namespace updater::ui
