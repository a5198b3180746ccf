/*
 * Holds two registries that map request keys to handler functions, one for DOV commands keyed by
 * the 32-bit dovKey value and one for legacy service bytes. The static objects made by
 * SIM_DOV_COMMAND and SIM_LEGACY_SERVICE fill them during static initialisation, and lookups
 * return nullptr when no handler is registered. A single mutex guards both tables.
 */
#include "sim/commands.h"

#include <map>
#include <mutex>

namespace sim {

namespace {

// Function-local tables: registrations run during static initialisation of other files.
std::mutex &tableMutex()
{
    static std::mutex m;
    return m;
}
std::map<uint32_t, Handler> &dovTable()
{
    static std::map<uint32_t, Handler> t;
    return t;
}
std::map<uint8_t, Handler> &legacyTable()
{
    static std::map<uint8_t, Handler> t;
    return t;
}

} // namespace

void registerDovCommand(uint32_t command, Handler handler)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    // A second registration of the same key replaces the earlier handler.
    dovTable()[command] = handler;
}

void registerLegacyService(uint8_t service, Handler handler)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    legacyTable()[service] = handler;
}

Handler findDovHandler(uint32_t command)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    auto it = dovTable().find(command);
    // Returns nullptr for an unregistered key, which leaves the request without an answer.
    return it == dovTable().end() ? nullptr : it->second;
}

Handler findLegacyHandler(uint8_t service)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    auto it = legacyTable().find(service);
    return it == legacyTable().end() ? nullptr : it->second;
}

} // namespace sim
