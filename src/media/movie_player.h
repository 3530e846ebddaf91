#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/pstring.h"
#include "foundation/rect.h"

// Full-screen movies. No movie library exists on this platform, so
// PlayMovie reports that nothing was played and the caller goes on without
// (the title music plays instead); the player itself is complete behind the
// library interface.

using MovieBox = Rect;

// Where a movie of that box is shown: limited to the screen, enlarged in
// tenths up to twice its size and in whole steps above (when scaling), centred.
MovieBox MovieScreenBox(const MovieBox& movie, int32_t screenWidth, int32_t screenHeight, bool scale);

// "MOV/" + number + ".mov".
void MovieFileName(PString& name, int32_t number);

class Movie {
public:
    virtual ~Movie() = default;
    virtual MovieBox Box() = 0;
    virtual void SetBox(const MovieBox& box) = 0;
    virtual void Start() = 0;
    virtual bool IsDone() = 0;
    // Processing time for the movie.
    virtual void Idle(int32_t value) = 0;
};

// The movie library, loaded at run time.
class MovieLibrary {
public:
    virtual ~MovieLibrary() = default;
    // Starts the toolbox and binds it to the main window.
    virtual bool Start() = 0;
    // Null when the file cannot be opened as a movie.
    virtual std::unique_ptr<Movie> OpenMovie(const std::string& path) = 0;
    // Unbinds the window, ends the toolbox and unloads.
    virtual void Shutdown() = 0;
};

// Null: there is no movie library here.
std::unique_ptr<MovieLibrary> LoadMovieLibrary();

// What the player needs of the application.
class MovieHost {
public:
    virtual ~MovieHost() = default;
    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;
    // Paints the screen black in one frame, panes kept.
    virtual void BlankScreen() = 0;
    // Draws one frame of the panes again.
    virtual void DrawFrame() = 0;
    virtual void ShowSystemCursor(bool show) = 0;
    // The flag that a key or mouse press clears.
    virtual void SetMoviePlaying(bool playing) = 0;
    virtual bool IsMoviePlaying() = 0;
    // One pass of the run loop.
    virtual void MainLoopStep() = 0;
    virtual bool IsActive() = 0;
    virtual std::string ProgramFolder() = 0;
};

// True when a movie played to its end or was interrupted; false when none
// could be played. The library is the one LoadMovieLibrary gives, or a test's.
bool PlayMovie(MovieHost& host, std::unique_ptr<MovieLibrary> library, int32_t number, bool scale, bool blank);
