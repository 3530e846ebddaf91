/*
 * Plays one numbered movie and blocks until it ends or is interrupted. PlayMovie owns the library
 * for the whole call: it starts it, builds the path with MovieFileName, sizes the picture with
 * MovieScreenBox, then alternates the host's run loop with the movie's own processing. A failure
 * before playback returns false, so the caller can carry on without a movie.
 */
#include "media/movie_player.h"

#include <algorithm>

#include "foundation/truncate.h"

MovieBox MovieScreenBox(const MovieBox& movie, int32_t screenWidth, int32_t screenHeight, bool scale)
{
    int32_t width = std::min(movie.Width(), screenWidth);
    int32_t height = std::min(movie.Height(), screenHeight);
    if (scale && width > 0 && height > 0) {
        // Both sides were cut to the screen above, so r is at least 1 and k, the scale in tenths,
        // at least 10. A 320x240 movie on 1024x768 gives r 3.2 and k 32, lowered to 30: 960x720.
        double r = std::min(static_cast<double>(screenWidth) / width, static_cast<double>(screenHeight) / height);
        int32_t k = TruncateToInt32(10.0 * r);
        if (k > 20)
            k = k / 10 * 10;
        int32_t newWidth = width * k / 10;
        newWidth -= newWidth % 4;
        height = TruncateToInt32(static_cast<double>(height) * newWidth / width + 0.5);
        width = newWidth;
    }
    MovieBox box;
    box.left = (screenWidth - width) / 2;
    box.top = (screenHeight - height) / 2;
    box.right = box.left + width;
    box.bottom = box.top + height;
    return box;
}

void MovieFileName(PString& name, int32_t number)
{
    name.AssignCString("MOV/");
    name.AppendNumber(number);
    name.AppendCString(".mov");
}

std::unique_ptr<MovieLibrary> LoadMovieLibrary()
{
    return nullptr;
}

bool PlayMovie(MovieHost& host, std::unique_ptr<MovieLibrary> library, int32_t number, bool scale, bool blank)
{
    if (blank)
        host.BlankScreen();
    if (!library)
        return false;
    if (!library->Start()) {
        library->Shutdown();
        return false;
    }
    PString63 name;
    MovieFileName(name, number);
    std::string path = host.ProgramFolder();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name.View();
    bool played = false;
    if (std::unique_ptr<Movie> movie = library->OpenMovie(path)) {
        host.ShowSystemCursor(false);
        movie->SetBox(MovieScreenBox(movie->Box(), host.ScreenWidth(), host.ScreenHeight(), scale));
        movie->Start();
        // Raised before the loop, which would otherwise stop after its first step.
        host.SetMoviePlaying(true);
        while (!movie->IsDone()) {
            host.MainLoopStep();
            // A key or mouse press clears the flag.
            if (!host.IsMoviePlaying() || !host.IsActive())
                break;
            movie->Idle(5000);
        }
        host.SetMoviePlaying(false);
        // The movie goes before the library that opened it is shut down.
        movie.reset();
        host.ShowSystemCursor(true);
        played = true;
    }
    library->Shutdown();
    if (blank)
        host.DrawFrame();
    return played;
}
