/*
 * Gives map tests a fake battle, maps painted in code, and ways to check the result as text or as
 * bytes. FakeMapServices registers itself on construction and clears that on destruction, so it
 * has to be alive while a map asks the battle or the view for something. A typical test sets the
 * fake's fields, chains PaintBuilder calls, passes Take() to LoadMap, then compares the text of
 * DumpFineGrid with a golden file. StreamFile serves the other route: it turns an object into
 * bytes through a scratch file and loads a map from bytes.
 */
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "text_golden.h"

#include "foundation/file_stream.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "map/map_view_hooks.h"

// The battle's and the view's answers as a test sets them; textures are
// counted, not drawn.
class FakeMapServices : public NullMapServices, public NullMapViewHooks {
public:
    FakeMapServices()
    {
        SetMapServices(this);
        SetMapViewHooks(this);
    }
    // Clears both registrations so that neither pointer outlives the object. A second fake alive
    // at the same moment would lose its registration here too, so tests keep one at a time.
    ~FakeMapServices() override
    {
        SetMapServices(nullptr);
        SetMapViewHooks(nullptr);
    }

    int32_t WeatherCode() override { return weather; }
    bool IsOperationMap(const BattleMap& map) override { return operationMap == &map; }
    int32_t ScreenWidth() override { return screenWidth; }
    bool InSetupPhase() override { return setupPhase; }
    int32_t AttackerSide() override { return attacker; }
    int32_t LocalSide() override { return localSide; }
    // The picture number itself becomes the handle: picture 7 comes back as the value 7, so
    // handles can be told apart without an image.
    MapTexture LoadTexture(int32_t picture) override
    {
        ++live;
        lastPicture = picture;
        return reinterpret_cast<MapTexture>(static_cast<intptr_t>(picture));
    }
    // The handle is ignored, so live returns to 0 once releases equal loads, whichever textures
    // were released.
    void ReleaseTexture(MapTexture) override { --live; }

    int32_t weather = 0;
    const BattleMap* operationMap = nullptr;
    int32_t screenWidth = 800;
    bool setupPhase = false;
    int32_t attacker = 2;
    int32_t localSide = 0;
    int32_t live = 0;  // textures loaded and not released
    int32_t lastPicture = 0;
};

// A painted map built in code.
class PaintBuilder {
public:
    PaintBuilder(int32_t w, int32_t h) { paint_.MakeBlank(w, h); }

    PaintBuilder& Level(int32_t x, int32_t y, int32_t level)
    {
        paint_.SetLevel(x, y, level);
        return *this;
    }
    // Overwrites the whole map, so single cells set through Level must come after it in the chain.
    PaintBuilder& AllLevels(int32_t level)
    {
        for (int32_t x = 0; x < paint_.width; ++x)
            for (int32_t y = 0; y < paint_.height; ++y)
                paint_.SetLevel(x, y, level);
        return *this;
    }
    // The code is narrowed to 8 bits, so 256 would be stored as 0; Overlay, Fire and Zone narrow
    // their values the same way.
    PaintBuilder& Code(int32_t x, int32_t y, int32_t code)
    {
        paint_.cellCodes[paint_.Index(x, y)] = static_cast<uint8_t>(code);
        return *this;
    }
    PaintBuilder& Overlay(int32_t x, int32_t y, int32_t code)
    {
        paint_.overlayCodes[paint_.Index(x, y)] = static_cast<uint8_t>(code);
        return *this;
    }
    PaintBuilder& Fire(int32_t x, int32_t y, int32_t level)
    {
        paint_.fire[paint_.Index(x, y)] = static_cast<uint8_t>(level);
        return *this;
    }
    PaintBuilder& Zone(int32_t x, int32_t y, int32_t zone)
    {
        paint_.setupZones[paint_.Index(x, y)] = static_cast<uint8_t>(zone);
        return *this;
    }
    MapPaint& Paint() { return paint_; }
    // Moves the paint out instead of copying it, so this ends the chain and the builder should not
    // be used afterwards.
    MapPaint Take() { return std::move(paint_); }

private:
    MapPaint paint_;
};

// A fresh map built from the paint.
inline std::unique_ptr<BattleMap> LoadMap(MapPaint paint)
{
    auto map = std::make_unique<BattleMap>();
    // A failed load is reported but does not stop the test, and the map is returned even then.
    EXPECT_TRUE(map->LoadPaint(std::move(paint)));
    return map;
}

inline char TerrainChar(int32_t type)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#@";
    // The mask keeps the index within the 64 characters: 10 gives 'a', 36 gives 'A' and 63 gives
    // '@'.
    return kDigits[type & 63];
}

// The fine grid as text: the types (one character each, row j from the top
// of the map down), then the elevation indexes.
inline std::string DumpFineGrid(const BattleMap& map)
{
    std::ostringstream out;
    // A fine cell packs the type in its upper 6 bits and the elevation index in its lower 10, so
    // 0x2805 prints as 'a' among the types and as 5 among the indexes.
    const MapGrid<uint16_t>& fine = map.FineGrid();
    out << "fine " << fine.SizeX() << " x " << fine.SizeY() << "\ntypes\n";
    for (int32_t j = fine.SizeY() - 1; j >= 0; --j) {
        for (int32_t i = 0; i < fine.SizeX(); ++i)
            out << TerrainChar(fine.At(i, j) >> 10);
        out << '\n';
    }
    out << "elevation indexes\n";
    for (int32_t j = fine.SizeY() - 1; j >= 0; --j) {
        for (int32_t i = 0; i < fine.SizeX(); ++i)
            out << (i ? " " : "") << (fine.At(i, j) & 0x3ff);
        out << '\n';
    }
    return out.str();
}

// Compares with tests/fixtures/map/NAME.
inline void ExpectMatchesGolden(const std::string& name, const std::string& text)
{
    ExpectMatchesTextGolden("map", name, text);
}

// Streams through a file of the build folder, one per test.
class StreamFile {
public:
    StreamFile()
    {
        // There is no current test outside a running one, so a StreamFile must be made in a test
        // body or fixture. Two in the same test would share one path.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder = std::filesystem::path(GAME_BINARY_DIR) / "scratch" / "map";
        std::filesystem::create_directories(folder);
        path_ = (folder / (std::string(info->test_suite_name()) + "." + info->name() + ".bin")).string();
    }
    ~StreamFile() { std::filesystem::remove(path_); }

    std::vector<uint8_t> Written(BaseObject& object)
    {
        FileStream stream;
        EXPECT_TRUE(stream.Open(platform::File::Create(path_), path_.c_str(), kFileModeWritePlain));
        object.Write(stream);
        // Closed before the file is read back, so that the bytes returned are the finished file.
        EXPECT_TRUE(stream.Close());
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Loads a fresh map from the bytes; the stream must end where the map
    // does.
    bool Load(BattleMap& map, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before it is opened again below.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FileStream stream;
        EXPECT_TRUE(stream.Open(platform::File::OpenExisting(path_, false), path_.c_str(), kFileModeReadPlain));
        const bool loaded = map.Load(&stream);
        // A load that fails may stop at some earlier position, so the end is checked only after
        // success.
        if (loaded) {
            EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()));
        }
        return loaded;
    }

private:
    std::string path_;
};
