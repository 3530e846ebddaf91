#pragma once
#include <cstdint>
#include <vector>

#include "foundation/base_object.h"
#include "foundation/pstring.h"
#include "platform/display.h"
#include "display/display_settings.h"

class HandleList;

// --- What a port's adapters report

struct ModeEntry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 16;
    int32_t refresh = 0;   // 0: the adapter's default
};

struct Direct3DDeviceEntry {
    bool hasIdentifier = true;
    DisplayChoice::Identifier id{};
    const char* name = "";          // Windows-1252
    const char* description = "";
    bool hardware = true;
};

struct AdapterEntry {
    // The primary display driver has none.
    bool hasIdentifier = false;
    DisplayChoice::Identifier id{};
    const char* name = "";
    const char* description = "";
    bool has3D = true;
    uint32_t videoMemoryBytes = 0;
    std::vector<Direct3DDeviceEntry> devices;
    std::vector<ModeEntry> modes;
};

// --- The lists of the selection

class DisplayModeInfo : public BaseObject {
public:
    int32_t width = 0;
    int32_t height = 0;
    int32_t refresh = 0;
};

class Direct3DDeviceInfo : public BaseObject {
public:
    Direct3DDeviceInfo();
    ~Direct3DDeviceInfo() override;
    Direct3DDeviceInfo(const Direct3DDeviceInfo&) = delete;
    Direct3DDeviceInfo& operator=(const Direct3DDeviceInfo&) = delete;

    bool noIdentifier = false;
    DisplayChoice::Identifier id{};
    PString63 name;
    PString127 description;
    bool hardware = false;
    HandleList* modes = nullptr;   // of DisplayModeInfo, owning
};

class DisplayDevice : public BaseObject {
public:
    DisplayDevice();
    ~DisplayDevice() override;
    DisplayDevice(const DisplayDevice&) = delete;
    DisplayDevice& operator=(const DisplayDevice&) = delete;

    bool primary = false;
    DisplayChoice::Identifier id{};
    PString63 driverName;
    PString127 driverDescription;
    bool nonDisplay = false;
    bool has3D = false;
    int32_t videoMemoryKB = 0;
    HandleList* devices = nullptr;   // of Direct3DDeviceInfo, owning
};

// One (adapter, 3D device, mode) combination; owns none of them.
class DisplayCandidate : public BaseObject {
public:
    DisplayDevice* device = nullptr;
    Direct3DDeviceInfo* direct3D = nullptr;
    DisplayModeInfo* mode = nullptr;
};

// A mode a 3D device may use: 16 bits, from 640 by 480 up to the desktop, no
// wider than 1.35 to 1; a software device only at 640 by 480.
bool ModeQualifies(const ModeEntry& mode, platform::Size desktop, bool softwareDevice);

// Adds the adapters of one enumeration pass to a list of DisplayDevice. The
// non-display pass skips the primary driver, listed by the first pass.
// Software 3D devices are kept on the primary display only.
void AddDisplayDevices(HandleList& devices, const std::vector<AdapterEntry>& adapters, bool nonDisplay,
                       platform::Size desktop);

// Negative when a is the better candidate.
int CompareCandidates(const DisplayCandidate& a, const DisplayCandidate& b);

// A new owning list of every combination, best first.
HandleList* BuildCandidateList(const HandleList& devices);

// Whether the candidate is the one the record remembers.
bool MatchesChoice(const DisplayCandidate& candidate, const DisplayChoice& choice);
