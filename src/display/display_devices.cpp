/*
 * Turns the adapters reported by a port into a ranked list of display choices. AddDisplayDevices
 * copies adapters, 3D devices and qualifying modes into a tree of owning lists, and
 * BuildCandidateList flattens that tree into combinations sorted by CompareCandidates.
 * MatchesChoice then recognises a combination saved earlier. The candidates point into the tree,
 * so it must stay alive and unchanged as long as they are used.
 */
#include "display/display_devices.h"

#include "foundation/handle_list.h"

namespace {

constexpr int32_t kMinWidth = 640;
constexpr int32_t kMinHeight = 480;

HandleList* NewOwningList()
{
    auto* list = new HandleList;
    list->Init();
    return list;
}

// -1 when only a has the property, 1 when only b has it.
int Prefer(bool a, bool b)
{
    return a == b ? 0 : (a ? -1 : 1);
}

// -1 when a is larger.
int Larger(int64_t a, int64_t b)
{
    return a == b ? 0 : (a > b ? -1 : 1);
}

}  // namespace

// The list exists from construction, so AddDisplayDevices can append to it and BuildCandidateList
// can count it without a null check.
Direct3DDeviceInfo::Direct3DDeviceInfo() : modes(NewOwningList()) {}

Direct3DDeviceInfo::~Direct3DDeviceInfo()
{
    DeleteAndNull(modes);
}

DisplayDevice::DisplayDevice() : devices(NewOwningList()) {}

DisplayDevice::~DisplayDevice()
{
    DeleteAndNull(devices);
}

bool ModeQualifies(const ModeEntry& mode, platform::Size desktop, bool softwareDevice)
{
    // Depth is tested first, so even a software device's 640 by 480 is refused at any depth but 16
    // bits.
    if (mode.bitsPerPixel != 16)
        return false;
    if (softwareDevice)
        return mode.width == kMinWidth && mode.height == kMinHeight;
    if (mode.width < kMinWidth || mode.width > desktop.width || mode.height < kMinHeight || mode.height > desktop.height)
        return false;
    // width / height <= 1.35, without rounding.
    return int64_t{mode.width} * 100 <= int64_t{mode.height} * 135;
}

void AddDisplayDevices(HandleList& devices, const std::vector<AdapterEntry>& adapters, bool nonDisplay,
                       platform::Size desktop)
{
    for (const AdapterEntry& a : adapters) {
        if (nonDisplay && !a.hasIdentifier)
            continue;
        auto* device = new DisplayDevice;
        // A missing identifier is what marks the primary driver. MatchesChoice relies on this
        // flag, since such a device has no identifier of its own to compare.
        device->primary = !a.hasIdentifier;
        device->id = a.hasIdentifier ? a.id : DisplayChoice::Identifier{};
        device->driverName.AssignCString(a.name);
        device->driverDescription.AssignCString(a.description);
        device->nonDisplay = nonDisplay;
        device->has3D = a.has3D;
        // Dividing before the cast keeps the largest 32-bit byte count within a signed integer:
        // 4294967295 bytes become 4194303 KB.
        device->videoMemoryKB = static_cast<int32_t>(a.videoMemoryBytes / 1024);
        for (const Direct3DDeviceEntry& d : a.devices) {
            if (!device->primary && !d.hardware)
                continue;
            auto* info = new Direct3DDeviceInfo;
            info->noIdentifier = !d.hasIdentifier;
            info->id = d.hasIdentifier ? d.id : DisplayChoice::Identifier{};
            info->name.AssignCString(d.name);
            info->description.AssignCString(d.description);
            info->hardware = d.hardware;
            for (const ModeEntry& m : a.modes) {
                if (!ModeQualifies(m, desktop, !d.hardware))
                    continue;
                auto* mode = new DisplayModeInfo;
                mode->width = m.width;
                mode->height = m.height;
                mode->refresh = m.refresh;
                info->modes->Append(mode);
            }
            // A 3D device is kept even when no mode qualified. Its empty mode list simply yields
            // no candidates.
            device->devices->Append(info);
        }
        devices.Append(device);
    }
}

// The keys are tried in order and the first difference decides, so their order is the policy. Any
// width above 640 beats 640 before memory is compared, but memory then outranks resolution: 800 by
// 600 with 16384 KB comes before 1024 by 768 with 8192 KB, other keys being equal.
int CompareCandidates(const DisplayCandidate& a, const DisplayCandidate& b)
{
    if (int c = Prefer(a.direct3D->hardware, b.direct3D->hardware))
        return c;
    if (int c = Prefer(a.device->nonDisplay, b.device->nonDisplay))
        return c;
    if (int c = Prefer(a.device->has3D, b.device->has3D))
        return c;
    if (int c = Prefer(a.mode->width > kMinWidth, b.mode->width > kMinWidth))
        return c;
    if (int c = Larger(a.device->videoMemoryKB, b.device->videoMemoryKB))
        return c;
    if (int c = Larger(a.mode->width, b.mode->width))
        return c;
    if (int c = Larger(a.mode->height, b.mode->height))
        return c;
    // The adapter's default rate, stored as 0, ranks ahead of explicit rates. Without this test 0
    // would sort last as the smallest number.
    if (int c = Prefer(a.mode->refresh == 0, b.mode->refresh == 0))
        return c;
    return Larger(a.mode->refresh, b.mode->refresh);
}

// The caller owns the returned list. It is empty when no device has a qualifying mode, and its
// candidates must not outlive the devices passed in.
HandleList* BuildCandidateList(const HandleList& devices)
{
    HandleList* candidates = NewOwningList();
    for (int32_t i = 0; i < devices.Count(); ++i) {
        auto* device = devices.GetAs<DisplayDevice>(i);
        for (int32_t j = 0; j < device->devices->Count(); ++j) {
            auto* direct3D = device->devices->GetAs<Direct3DDeviceInfo>(j);
            for (int32_t k = 0; k < direct3D->modes->Count(); ++k) {
                auto* candidate = new DisplayCandidate;
                candidate->device = device;
                candidate->direct3D = direct3D;
                candidate->mode = direct3D->modes->GetAs<DisplayModeInfo>(k);
                candidates->Append(candidate);
            }
        }
    }
    // The casts are unchecked, which holds because only DisplayCandidate objects were appended
    // above.
    candidates->Sort([](BaseObject* a, BaseObject* b) {
        return CompareCandidates(*static_cast<DisplayCandidate*>(a), *static_cast<DisplayCandidate*>(b));
    });
    return candidates;
}

bool MatchesChoice(const DisplayCandidate& candidate, const DisplayChoice& choice)
{
    const DisplayModeInfo& mode = *candidate.mode;
    // The refresh rate must match exactly too, so a saved default of 0 does not match an explicit
    // 60.
    if (mode.width != choice.width3D || mode.height != choice.height3D || mode.refresh != choice.refresh3D)
        return false;
    // Two devices without identifiers are paired by their flags; otherwise equal identifiers
    // decide. The 3D device is matched in the same way.
    bool deviceMatches = (choice.devicePrimary && candidate.device->primary) || choice.deviceId == candidate.device->id;
    bool direct3DMatches =
        (choice.direct3DNoIdentifier && candidate.direct3D->noIdentifier) || choice.direct3DId == candidate.direct3D->id;
    return deviceMatches && direct3DMatches;
}
