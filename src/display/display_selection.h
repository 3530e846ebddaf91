#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/device3d.h"
#include "platform/display.h"
#include "display/display_devices.h"
#include "shell/display_service.h"

class HandleList;
class Renderer;

// The adapters, 3D devices and modes a port offers. Ours: the one primary
// display with one 3D device (the software rasterizer, full-featured, so it
// counts as hardware) and the backend's modes.
class DisplayAdapters {
public:
    virtual ~DisplayAdapters() = default;
    // One enumeration pass: the display adapters, or the non-display (3D
    // only) ones. False when the enumeration failed.
    virtual bool Enumerate(bool nonDisplay, std::vector<AdapterEntry>& out);
    virtual bool HasGammaControl() { return true; }
};

// The 16-byte identifier and texts of our one 3D device.
extern const DisplayChoice::Identifier kPlatformDevice3DId;
extern const char kPlatformAdapterDescription[];
// What the one adapter reports as its video memory.
constexpr uint32_t kPlatformVideoMemoryBytes = 64u << 20;

// The ramp for a gamma: 65535 x (i / 255)^(1 / gamma) for every channel.
platform::GammaRamp GammaRampFor(float gamma);

// A 2D mode size for an unanswered or refused one: the next standard size
// below the screen width; {0, 0} below 641.
platform::Size FallbackSize2D(int32_t screenWidth);

// The display selection: chooses the adapter, 3D device and mode, offers each
// new one through the test dialog, sets up the 2D display with its fallbacks,
// sets the gamma ramp, owns the 3D device and the Renderer, and ends the
// program when no display can be had.
class DisplaySelection final : public DisplayService {
public:
    explicit DisplaySelection(std::unique_ptr<DisplayAdapters> adapters = nullptr);
    ~DisplaySelection() override;
    DisplaySelection(const DisplaySelection&) = delete;
    DisplaySelection& operator=(const DisplaySelection&) = delete;

    // --- DisplayService
    bool SelectDisplayDevice() override;
    void SwitchDisplayMode(bool accepted, bool threeD) override;
    void SetGamma(float gamma) override;
    void RestoreSurfaces() override;
    void ReleaseDisplay(bool restoreCooperativeLevel) override;
    FrameRenderer* ActiveRenderer() override;

    // --- The rest of the set-up
    bool CreateDirect3DDevice(const DisplayCandidate& candidate);
    void SetInitialRenderStates();
    // True when a test dialog was put up.
    bool SetUp2DDisplay() override;
    // Leaving 3D on a separate 3D device: the renderer goes.
    void DeleteRenderer() override;
    // Hands the adapter's video memory to the game.
    void ReportVideoMemory() override;
    // 1: the player did not see the OK button; 2: no 3D candidate works; any
    // other: no display at all.
    // Codes 0 to 2 as the platform's display errors; this one when every
    // mode on trial was left unanswered or passed over.
    static constexpr int kFatalCodeNoModeAccepted = 3;
    void FatalDisplayError(int code);

    bool IsSelectionInProgress() const { return selectionInProgress_; }
    bool IsHardwareDevice() const { return hardwareDevice_; }
    platform::Device3D& Device() { return device_; }
    // Test views of the lists; null once the choice is accepted.
    const HandleList* DeviceList() const { return deviceList_; }
    const HandleList* CandidateList() const { return candidates_; }

private:
    class RendererFrame;

    bool BuildLists();
    void DeleteLists();
    bool OpenScreen(platform::Size size);
    bool SetMode2D(platform::Size size);
    void RemoveTestDialogs();

    std::unique_ptr<DisplayAdapters> adapters_;
    HandleList* deviceList_ = nullptr;
    HandleList* candidates_ = nullptr;
    DisplayCandidate* current_ = nullptr;   // taken off the candidate list
    bool restored_ = false;
    // A 3D mode was shown in the test dialog: running out of modes then
    // means none was accepted, not that none could be set.
    bool threeDModeOffered_ = false;
    bool selectionInProgress_ = false;
    bool displayOpen_ = false;
    bool gammaControl_ = false;
    bool hardwareDevice_ = false;
    int32_t videoMemoryKB_ = 0;
    platform::Device3D device_;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<RendererFrame> frame_;
};

// The display selection on our platform's adapter, for the game binary.
DisplayService* CreateDisplaySelection();
