#pragma once

#include "watermark/watermarkinfo.h"

#include <QList>
#include <QStringList>

// Watermark definitions as the tests make them: a new definition's defaults with the fields a test cares about.
namespace testsupport {

Water::stWatermarkInfo watermarkDefinition(const QString &name, const QString &text, int size = 72);

// The names of a definitions list, in list order.
QStringList watermarkNames(const QList<Water::stWatermarkInfo> &list);

} // namespace testsupport
