#include "core/ui/messagebox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace zorvex {

namespace {
// Room a title bar takes beside its text: the window icon and the minimise and close buttons, with margins.
constexpr int c_iTitleBarDecorationPx = 140;
} // namespace

void widenForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // Title bars usually show their text in a bold face of the desktop's font.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + c_iTitleBarDecorationPx;
    // The box fixes its size from its layout when shown; a spacer row is what makes it wider.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace zorvex
