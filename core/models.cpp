/*
 * Looks models up in the fixed 18-row catalogue tables by linear scan, with the first matching row
 * winning: USB IDs by a model code found in a text, and capability flags or product ID by display
 * name. The model tests build on these flags.
 */
#include "core/models.h"

namespace zorvex {

bool findPrinterVidPid(const QString &text, int &vid, int &pid)
{
    for (const stModelInfo &row : c_stModelInfoList_net) {
        // The code must be followed by '?', so "TQ-101?" matches but "TQ-1010?" does not.
        if (text.contains(QLatin1String(row.strModel) + QLatin1Char('?'), Qt::CaseSensitive)) {
            vid = row.iVid;
            pid = row.iPid;
            return true;
        }
    }
    return false;
}

uint32_t modelCapFlags(const QString &name)
{
    for (const stModelCap &entry : models_cap_table) {
        if (name.compare(QLatin1String(entry.strName), Qt::CaseInsensitive) == 0)
            return entry.uFlags;
    }
    return 0;
}

int productIdOfModelName(const QString &name)
{
    for (const stModelInfo &row : c_stModelInfoList) {
        if (name.compare(QLatin1String(row.strName), Qt::CaseInsensitive) == 0)
            return row.iPid;
    }
    return -1;
}

bool isLxModel(const QString &name)
{
    return (modelCapFlags(name) & c_uCapLX) != 0;
}

bool isWifiModel(const QString &name)
{
    return (modelCapFlags(name) & c_uCapWifi) != 0;
}

bool isNetworkModel(const QString &name)
{
    // Flags 0x28 (wireless) and 0x05 (LX and wired) both count as network models.
    return (modelCapFlags(name) & (c_uCapEthernet | c_uCapWifi)) != 0;
}

bool isVelaLxProductId(int pid)
{
    return pid == 172 || pid == 203 || pid == 204;
}

bool isK9LxProductId(int pid)
{
    return pid == 0;
}

} // namespace zorvex
