#pragma once

class QMessageBox;

namespace zorvex {

// A message box sizes itself by its text, so a short text leaves it narrower than its own title and the window
// manager cuts the title ("Zorve… 印工具"). Widens box so the title fits beside the title bar's buttons.
void widenForTitle(QMessageBox &box);

} // namespace zorvex
