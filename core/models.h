#pragma once

#include <QString>
#include <cstdint>

// Built-in catalogue of the eighteen supported printer models.

struct stModelInfo
{
    const char *strModel; // model code, found in a USB printer's device URI
    const char *strName;  // display name given by the driver ("QV " + model code)
    const char *strPPD;   // PPD file name
    int iVid;             // USB vendor ID
    int iPid;             // USB product ID
};

constexpr int c_iModelCount = 18;
constexpr int c_iZorvexVid = 0x2C7E;

#define ZORVEX_MODEL_ROW(code, pid) {"TQ-" code, "QV TQ-" code, "Zorvex_TQ-" code ".ppd", c_iZorvexVid, pid}
#define ZORVEX_MODEL_ROWS                                                                                      \
    {ZORVEX_MODEL_ROW("101", 0xA5), ZORVEX_MODEL_ROW("102", 0xA6), ZORVEX_MODEL_ROW("103", 0xA7),                \
     ZORVEX_MODEL_ROW("104", 0xA8), ZORVEX_MODEL_ROW("105", 0xA9), ZORVEX_MODEL_ROW("106", 0xAA),                \
     ZORVEX_MODEL_ROW("107", 0xAB), ZORVEX_MODEL_ROW("108", 0xAC), ZORVEX_MODEL_ROW("109", 0xC7),                \
     ZORVEX_MODEL_ROW("110", 0xC8), ZORVEX_MODEL_ROW("111", 0xC9), ZORVEX_MODEL_ROW("112", 0xCA),                \
     ZORVEX_MODEL_ROW("113", 0xCB), ZORVEX_MODEL_ROW("114", 0xCC), ZORVEX_MODEL_ROW("115", 0xCF),                \
     ZORVEX_MODEL_ROW("116", 0xD0), ZORVEX_MODEL_ROW("117", 0xD2), ZORVEX_MODEL_ROW("118", 0xD3)}

// Looked up by display name (identity and watermark pages).
inline constexpr stModelInfo c_stModelInfoList[c_iModelCount] = ZORVEX_MODEL_ROWS;
// Looked up by model code inside a device URI (GetPrinterVidPid).
inline constexpr stModelInfo c_stModelInfoList_net[c_iModelCount] = ZORVEX_MODEL_ROWS;

#undef ZORVEX_MODEL_ROWS
#undef ZORVEX_MODEL_ROW

// Capability flags of models_cap_table.
constexpr uint32_t c_uCapLX = 0x01;       // spoken to with DOV frames
constexpr uint32_t c_uCapEthernet = 0x04; // wired network interface
constexpr uint32_t c_uCapWifi = 0x08;     // wireless network interface
constexpr uint32_t c_uCapMark = 0x20;     // set on every 0x28 model; read by nothing

struct stModelCap
{
    const char *strName;
    uint32_t uFlags;
};

inline constexpr stModelCap models_cap_table[c_iModelCount] = {
    {"QV TQ-101", 0x28}, {"QV TQ-102", 0x28}, {"QV TQ-103", 0x08}, {"QV TQ-104", 0x08}, {"QV TQ-105", 0x28},
    {"QV TQ-106", 0x08}, {"QV TQ-107", 0x28}, {"QV TQ-109", 0x28}, {"QV TQ-110", 0x28}, {"QV TQ-111", 0x28},
    {"QV TQ-112", 0x28}, {"QV TQ-115", 0x28}, {"QV TQ-116", 0x08}, {"QV TQ-117", 0x28}, {"QV TQ-118", 0x28},
    {"QV TQ-108", 0x05}, {"QV TQ-113", 0x05}, {"QV TQ-114", 0x05},
};

namespace zorvex {

// USB IDs of the first catalogue model whose code followed by '?' occurs in text (case-sensitive).
// Leaves vid and pid unchanged when none does.
bool findPrinterVidPid(const QString &text, int &vid, int &pid);

// Flags of the capability entry whose display name equals name apart from letter case; 0 when none does.
uint32_t modelCapFlags(const QString &name);

// Product ID of the catalogue row whose display name equals name apart from letter case; -1 when none does.
int productIdOfModelName(const QString &name);

// Display-name tests from the capability table. An LX model is one spoken to with DOV frames.
bool isLxModel(const QString &name);      // c_uCapLX
bool isWifiModel(const QString &name);    // c_uCapWifi
bool isNetworkModel(const QString &name); // c_uCapEthernet or c_uCapWifi

// Product-ID tests (the product ID found by findPrinterVidPid). These name printer families by their USB
// product IDs, not by a capability flag.
bool isVelaLxProductId(int pid); // 172, 203 and 204
bool isK9LxProductId(int pid);   // 0, which no catalogue model has

} // namespace zorvex
