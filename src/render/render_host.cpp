/*
 * Gives the answers of a program that shows nothing and holds the pointer to the installed host;
 * GetRenderHost falls back to a static default object, so callers need no null check.
 */
#include "render/render_host.h"

#include <utility>

#include "platform/files.h"

namespace {

RenderHost gNoProgram;
RenderHost* gHost = nullptr;

}  // namespace

void RenderHost::RegisterPicture(BaseObject*, bool) {}

bool RenderHost::IsPictureLive(const BaseObject*) const
{
    return false;
}

bool RenderHost::OwnsLivePictures() const
{
    return true;
}

std::string RenderHost::ProgramFolderPath() const
{
    return platform::ProgramFolder();
}

bool RenderHost::HasSeparate3DDevice() const
{
    return false;
}

void RenderHost::SetSystemCursorVisible(bool) {}

bool RenderHost::FrameClock(uint32_t&, int32_t&) const
{
    return false;
}

RenderHost& GetRenderHost()
{
    return gHost != nullptr ? *gHost : gNoProgram;
}

RenderHost* SetRenderHost(RenderHost* host)
{
    // The host is not owned here; passing the returned pointer back later reinstates the earlier
    // one.
    return std::exchange(gHost, host);
}
