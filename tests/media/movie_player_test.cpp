/*
 * Checks how a movie is fitted to the screen and how PlayMovie drives library, movie and host from
 * start to finish. Fakes of all three write into one Log, so a test can compare the exact order of
 * calls across them. The library fake hands out movies that end after a set number of idle calls,
 * and the host fake can press a key or lose focus at a chosen step. The expected logs show the
 * library shut down after failures as well as after a full run.
 */
#include "media/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

MovieBox Box(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    MovieBox b;
    b.left = left;
    b.top = top;
    b.right = right;
    b.bottom = bottom;
    return b;
}

TEST(MovieScreenBox, EnlargesInTenthsUpToTwiceThenInWholeStepsAndCentres)
{
    // The smaller of the two ratios counts: 500 by 300 on 640 by 480 gives 1.28 and 1.6, and 1.6
    // would make it 800 wide. Margins are half of what is left, as in (640 - 600) / 2 = 20. The
    // row without width keeps its height and lies empty at the middle, 400.
    struct Case {
        int32_t width, height, screenWidth, screenHeight;
        bool scale;
        MovieBox expected;
    } cases[] = {
        // r = 2.5: k = 25, above 20, so 20.
        {320, 240, 800, 600, true, Box(80, 60, 720, 540)},
        // r = 3.2: k = 32, so 30.
        {320, 240, 1024, 768, true, Box(32, 24, 992, 744)},
        {320, 240, 800, 600, false, Box(240, 180, 560, 420)},
        // r = 1.28: k = 12, 600 by 360.
        {500, 300, 640, 480, true, Box(20, 60, 620, 420)},
        // Width cut to a multiple of 4 (510 to 508), height rounded to it.
        {170, 100, 640, 480, true, Box(66, 90, 574, 389)},
        // Larger than the screen: cut to it, never enlarged.
        {1000, 800, 800, 600, true, Box(0, 0, 800, 600)},
        {1000, 800, 800, 600, false, Box(0, 0, 800, 600)},
        {0, 240, 800, 600, true, Box(400, 180, 400, 420)},
    };
    for (const Case& c : cases) {
        // The source box sits at (10, 20), not at the origin, so a result that carried this offset
        // over would miss the centre.
        MovieBox got = MovieScreenBox(Box(10, 20, 10 + c.width, 20 + c.height), c.screenWidth, c.screenHeight, c.scale);
        EXPECT_EQ(got.left, c.expected.left) << c.width << "x" << c.height;
        EXPECT_EQ(got.top, c.expected.top) << c.width << "x" << c.height;
        EXPECT_EQ(got.right, c.expected.right) << c.width << "x" << c.height;
        EXPECT_EQ(got.bottom, c.expected.bottom) << c.width << "x" << c.height;
    }
}

// Everything the player did, in order.
struct Log {
    std::vector<std::string> calls;
    void Add(const std::string& s) { calls.push_back(s); }
    bool Has(const std::string& s) const { return std::find(calls.begin(), calls.end(), s) != calls.end(); }
};

class FakeMovie : public Movie {
public:
    FakeMovie(Log& log, int frames) : log_(log), frames_(frames) {}
    ~FakeMovie() override { log_.Add("dispose"); }
    // On the host's 800 by 600 this gives the first row of the box test when scaled and the third
    // when not. The :: is needed because this method hides the helper.
    MovieBox Box() override { return ::Box(0, 0, 320, 240); }
    void SetBox(const MovieBox& box) override
    {
        log_.Add("box " + std::to_string(box.left) + "," + std::to_string(box.top) + "," + std::to_string(box.right) +
                 "," + std::to_string(box.bottom));
    }
    void Start() override { log_.Add("start"); }
    // Counts idle calls, not time: a movie of two frames is done after exactly two.
    bool IsDone() override { return shown_ >= frames_; }
    void Idle(int32_t value) override
    {
        ++shown_;
        log_.Add("idle " + std::to_string(value));
    }

private:
    Log& log_;
    int frames_;
    int shown_ = 0;
};

class FakeLibrary : public MovieLibrary {
public:
    FakeLibrary(Log& log, bool starts, bool hasFile, int frames) : log_(log), starts_(starts), hasFile_(hasFile), frames_(frames) {}
    bool Start() override
    {
        log_.Add("library start");
        return starts_;
    }
    std::unique_ptr<Movie> OpenMovie(const std::string& path) override
    {
        log_.Add("open " + path);
        if (!hasFile_)
            return nullptr;
        return std::make_unique<FakeMovie>(log_, frames_);
    }
    void Shutdown() override { log_.Add("shutdown"); }

private:
    Log& log_;
    bool starts_, hasFile_;
    int frames_;
};

class FakeHost : public MovieHost {
public:
    explicit FakeHost(Log& log) : log_(log) {}
    int32_t ScreenWidth() override { return 800; }
    int32_t ScreenHeight() override { return 600; }
    void BlankScreen() override { log_.Add("blank"); }
    void DrawFrame() override { log_.Add("draw"); }
    void ShowSystemCursor(bool show) override { log_.Add(show ? "cursor on" : "cursor off"); }
    // Not logged, so the expected call lists leave it out and the tests read the flag back
    // instead.
    void SetMoviePlaying(bool playing) override { playing_ = playing; }
    bool IsMoviePlaying() override { return playing_; }
    void MainLoopStep() override
    {
        log_.Add("step");
        // The window procedure clears the flag on a key press.
        if (++steps == keyAtStep)
            playing_ = false;
    }
    bool IsActive() override { return steps != inactiveAtStep; }
    std::string ProgramFolder() override { return "/game"; }

    int steps = 0;
    int keyAtStep = -1;
    int inactiveAtStep = -1;
    bool playing_ = false;

private:
    Log& log_;
};

TEST(PlayMovie, ThereIsNoMovieLibraryHere)
{
    EXPECT_EQ(LoadMovieLibrary(), nullptr);
    Log log;
    FakeHost host(log);
    EXPECT_FALSE(PlayMovie(host, LoadMovieLibrary(), 1000, true, true));
    EXPECT_EQ(log.calls, std::vector<std::string>{"blank"});
}

TEST(PlayMovie, FailuresShutTheLibraryDownAgain)
{
    Log log;
    FakeHost host(log);
    EXPECT_FALSE(PlayMovie(host, std::make_unique<FakeLibrary>(log, false, true, 3), 1000, true, false));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"library start", "shutdown"}));

    // The host keeps a reference to this log, so it is emptied rather than replaced.
    log.calls.clear();
    EXPECT_FALSE(PlayMovie(host, std::make_unique<FakeLibrary>(log, true, false, 3), 1000, true, true));
    // Blanking and the closing draw go together here; the run above passed false and logs neither.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"blank", "library start", "open /game/MOV/1000.mov", "shutdown", "draw"}));
}

TEST(PlayMovie, PlaysToItsEndScaledAndCentred)
{
    Log log;
    FakeHost host(log);
    EXPECT_TRUE(PlayMovie(host, std::make_unique<FakeLibrary>(log, true, true, 2), 7, true, false));
    // Each round steps the main loop before it idles the movie, and the end is noticed before a
    // third step. The movie is disposed of before its library shuts down.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"library start", "open /game/MOV/7.mov", "cursor off",
                                                   "box 80,60,720,540", "start", "step", "idle 5000", "step", "idle 5000",
                                                   "dispose", "cursor on", "shutdown"}));
    EXPECT_FALSE(host.IsMoviePlaying());
}

TEST(PlayMovie, KeyPressOrLostFocusEndsItAtOnce)
{
    for (bool key : {true, false}) {
        Log log;
        FakeHost host(log);
        (key ? host.keyAtStep : host.inactiveAtStep) = 2;
        // A hundred frames are far more than two steps can use, so only the key or the lost focus
        // can end the movie.
        EXPECT_TRUE(PlayMovie(host, std::make_unique<FakeLibrary>(log, true, true, 100), 1000, false, true));
        EXPECT_EQ(host.steps, 2);
        // The second step already ends it, so the movie gets just the idle call of the first.
        // Being cut short still returns true.
        EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "idle 5000"), 1);
        EXPECT_TRUE(log.Has("box 240,180,560,420"));
        EXPECT_EQ(log.calls.back(), "draw");
        EXPECT_FALSE(host.IsMoviePlaying());
    }
}

}  // namespace
