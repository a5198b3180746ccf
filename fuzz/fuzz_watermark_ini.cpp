// Watermark definitions: the list reader (list.ini) with each definition handed to the renderer's settings,
// and the per-printer choice reader (printer_cfg.ini), on arbitrary file contents.
#include "watermark/watermark.h"
#include "watermark/watermarkinfo.h"

#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Byte 0 chooses the file: even, list.ini; odd, printer_cfg.ini.
    const bool list = !(data[0] & 1);
    ++data;
    --size;

    QDir().mkpath(Water::WatermarkDir());
    QFile file(list ? Water::ListIniPath() : Water::PrinterCfgIniPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();

    if (list) {
        for (const Water::stWatermarkInfo &info : Water::ReadWatermarkInfoList()) {
            if (info.name.isEmpty() || info.text.isEmpty())
                __builtin_trap();
            Water::CWatermark watermark;
            Water::ConfigureWatermark(watermark, info);
            // Only values within the renderer's ranges are taken.
            if (watermark.size < 12 || watermark.size > 600 || watermark.angle < -90 || watermark.angle > 90 ||
                watermark.alpha < 0 || watermark.alpha > 100)
                __builtin_trap();
        }
    } else {
        Water::ReadWatermarkSelect(QStringLiteral("Printer A"));
    }
    return 0;
}
