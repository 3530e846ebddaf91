#pragma once
#include <cstdint>
#include <string>

class BaseObject;

// What the pictures, the fonts, the cursor and the drawn figures ask of the
// program that shows them. The application installs its answers when it is
// made; without them the answers are those of a program that shows nothing,
// as the headless tools and most tests run.
class RenderHost {
public:
    virtual ~RenderHost() = default;

    // A loaded picture joins the program's live list, which deletes what is
    // still on it when the program goes; a deleted picture leaves it.
    virtual void RegisterPicture(BaseObject* picture, bool add);
    virtual bool IsPictureLive(const BaseObject* picture) const;
    // The pictures on the live list are the program's to delete now: it is
    // quitting, or keeps no list.
    virtual bool OwnsLivePictures() const;
    // The program's folder, with its separator at the end.
    virtual std::string ProgramFolderPath() const;
    // A 3D device of its own draws the cursor as a picture.
    virtual bool HasSeparate3DDevice() const;
    virtual void SetSystemCursorVisible(bool show);
    // The frame being drawn: the tick it began and how long the one before
    // took. False when the program draws no frames.
    virtual bool FrameClock(uint32_t& tick, int32_t& elapsed) const;
};

// What is installed; never null.
RenderHost& GetRenderHost();
// Null installs the answers of no program. Returns what was installed
// before, null for none.
RenderHost* SetRenderHost(RenderHost* host);
