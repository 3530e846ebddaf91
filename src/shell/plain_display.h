#pragma once
#include "shell/display_service.h"

// The display while no display selection is given: the largest 2D mode the
// desktop offers, taken without a test dialog. There is no 3D device.
class PlainDisplay final : public DisplayService {
public:
    bool SelectDisplayDevice() override;
    void SwitchDisplayMode(bool accepted, bool threeD) override;
    void SetGamma(float) override {}
    void RestoreSurfaces() override {}
    void ReleaseDisplay(bool restoreCooperativeLevel) override;
    FrameRenderer* ActiveRenderer() override { return nullptr; }
    bool SetUp2DDisplay() override;
    void DeleteRenderer() override {}
    void ReportVideoMemory() override {}
};
