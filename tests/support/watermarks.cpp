/*
 * Starts each watermark definition from the values GetInitInfo fills in and overrides only name,
 * text and size, and collects definition names in list order.
 */
#include "tests/support/watermarks.h"

namespace testsupport {

Water::stWatermarkInfo watermarkDefinition(const QString &name, const QString &text, int size)
{
    Water::stWatermarkInfo info;
    Water::GetInitInfo(info);
    info.name = name;
    info.text = text;
    info.size = size;
    return info;
}

QStringList watermarkNames(const QList<Water::stWatermarkInfo> &list)
{
    QStringList result;
    for (const Water::stWatermarkInfo &info : list)
        result << info.name;
    return result;
}

} // namespace testsupport
