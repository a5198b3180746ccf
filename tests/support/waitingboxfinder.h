#pragma once

#include "core/ui/waitingbox.h"

#include <QApplication>

namespace testsupport {

// The waiting box shown now, or nullptr. The box is not modal, so QApplication::activeModalWidget() does not
// find it.
inline WaitingBox *openWaitingBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<WaitingBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace testsupport
