#pragma once
// A battle, an operation and an opponent memory that stream small bodies of
// their own, for the game-file tests and the game-file fuzz target. Their
// readers check what they read as the real ones must: counts are bounded
// and a short file fails the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "game/controller_services.h"
#include "game/null_services.h"

namespace gametest {

// One unit or one opponent group entry: a stored number.
class StoredNumber : public BaseObject {
public:
    explicit StoredNumber(int32_t n = 0) : value(n) {}
    int32_t value;
};

inline std::vector<int32_t> Numbers(const HandleList* list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; list != nullptr && i < list->Count(); ++i)
        out.push_back(list->GetAs<StoredNumber>(i)->value);
    return out;
}

inline void AppendNumbers(HandleList& list, const std::vector<int32_t>& values)
{
    for (int32_t v : values)
        list.Append(new StoredNumber(v));
}

// Counts of calls the file code makes, for the tests to look at.
struct FakeCalls {
    int snapshotNext = 0;
    int upgrades = 0;
    int battlesMade = 0;
    int operationsMade = 0;
};
inline FakeCalls gFakeCalls;

// The part of both: units, groups, turns, title, briefings. Base is the null
// battle or operation, which answers the rest.
template <class Base>
class StreamingData : public Base {
public:
    StreamingData()
    {
        units.Init();
        for (HandleList& list : groups) {
            list.Init();
        }
    }

    HandleList* UnitList() override { return &units; }
    int32_t ReinforcementGroupCount(int32_t side) override { return groups[side].Count() > 0 ? 1 : 0; }
    HandleList* ReinforcementGroupUnits(int32_t side, int32_t group) override
    {
        return group == 0 ? &groups[side] : nullptr;
    }
    int32_t CurrentTurn() override { return turn; }
    int32_t LastTurn() override { return lastTurn; }
    void GetTitle(PString& out) override { out.Assign(title); }
    void SetTitle(const PString& text) override { title.Assign(text); }
    int32_t DominantForceCode(int32_t side) override { return forceCodes[side]; }
    bool HasGeneralBriefing() override { return hasBriefing[2]; }
    bool HasSideBriefing(int32_t side) override { return (side == 0 || side == 1) && hasBriefing[side]; }
    bool GetBriefing(int32_t index, std::vector<uint8_t>& text) override
    {
        text = briefings[index];
        return hasBriefing[index];
    }
    void SetBriefing(int32_t index, const std::vector<uint8_t>* text) override
    {
        hasBriefing[index] = text != nullptr;
        briefings[index] = text != nullptr ? *text : std::vector<uint8_t>();
    }
    void UpgradeOldUnits() override
    {
        ++upgrades;
        ++gFakeCalls.upgrades;
    }

    // turn, last turn, the units and both groups as counted bytes.
    void WriteData(FileStream& stream)
    {
        stream.WriteByte(static_cast<uint8_t>(turn));
        stream.WriteByte(static_cast<uint8_t>(lastTurn));
        WriteList(stream, units);
        WriteList(stream, groups[0]);
        WriteList(stream, groups[1]);
    }
    void ReadData(FileStream& stream)
    {
        turn = stream.ReadByte();
        lastTurn = stream.ReadByte();
        ReadList(stream, units);
        ReadList(stream, groups[0]);
        ReadList(stream, groups[1]);
    }

    HandleList units;
    HandleList groups[2];
    int32_t turn = 1;
    int32_t lastTurn = 10;
    PString255 title;
    int32_t forceCodes[2] = {6, 0};
    bool hasBriefing[3] = {false, false, false};
    std::vector<uint8_t> briefings[3];
    int upgrades = 0;

private:
    static void WriteList(FileStream& stream, HandleList& list)
    {
        stream.WriteLong(list.Count());
        for (int32_t v : Numbers(&list))
            stream.WriteByte(static_cast<uint8_t>(v));
    }
    static void ReadList(FileStream& stream, HandleList& list)
    {
        int32_t count = stream.ReadCount(1);
        for (int32_t i = 0; i < count && !stream.Failed(); ++i)
            list.Append(new StoredNumber(stream.ReadByte()));
    }
};

class StreamingBattle : public StreamingData<NullBattle> {
public:
    StreamingBattle() { ++gFakeCalls.battlesMade; }
    ~StreamingBattle() override
    {
        DeleteAndNull(memory.sides[0]);
        DeleteAndNull(memory.sides[1]);
    }

    // The body: the shared part, the set-up flag, both surrender states and
    // whether the map went as its turn-start snapshot.
    void Write(FileStream& stream) override
    {
        WriteData(stream);
        stream.WriteByte(setupPhase ? 1 : 0);
        stream.WriteByte(static_cast<uint8_t>(surrender[0]));
        stream.WriteByte(static_cast<uint8_t>(surrender[1]));
        stream.WriteByte(snapshotNext ? 1 : 0);
        snapshotNext = false;
    }
    void LoadOrCreate(FileStream* stream, AiMemoryLists* lists) override
    {
        if (stream != nullptr) {
            ReadData(*stream);
            setupPhase = stream->ReadByte() != 0;
            surrender[0] = stream->ReadByte();
            surrender[1] = stream->ReadByte();
            loadedSnapshot = stream->ReadByte() != 0;
        }
        for (int side = 0; side < 2; ++side) {
            memory.sides[side] = lists != nullptr ? lists->sides[side] : nullptr;
            if (lists != nullptr)
                lists->sides[side] = nullptr;
        }
    }
    bool IsInSetupPhase() override { return setupPhase; }
    int32_t EndState(int32_t side) override { return surrender[side]; }
    int32_t RecordedEventCount() override { return static_cast<int32_t>(events.size()); }
    bool HasEventOtherThanSound() override
    {
        for (uint8_t kind : events) {
            if (kind != 2)
                return true;
        }
        return false;
    }
    void WriteEvents(FileStream& stream) override
    {
        stream.WriteLong(RecordedEventCount());
        stream.WriteBytes(events.data(), events.size());
    }
    void ReadEvents(FileStream& stream) override
    {
        int32_t count = stream.ReadCount(1);
        events.assign(static_cast<size_t>(count), 0);
        stream.ReadBytes(events.data(), events.size());
        eventsRead = true;
    }
    void WriteSnapshotNext() override
    {
        snapshotNext = true;
        ++gFakeCalls.snapshotNext;
    }
    bool HasAiMemory() override { return memory.sides[0] != nullptr || memory.sides[1] != nullptr; }
    // Per side a presence byte, then the list's own write: ownership byte,
    // count and the groups' 16-bit numbers.
    void WriteAiMemory(FileStream& stream) override
    {
        for (OrderedHandleList* list : memory.sides) {
            stream.WriteByte(list != nullptr ? 1 : 0);
            if (list == nullptr)
                continue;
            stream.WriteByte(list->OwnsElements() ? 1 : 0);
            stream.WriteLong(list->Count());
            for (int32_t v : Numbers(list))
                stream.WriteShort(static_cast<int16_t>(v));
        }
    }

    // Gives a side opponent memory of these numbers.
    void SetMemory(int side, const std::vector<int32_t>& values)
    {
        DeleteAndNull(memory.sides[side]);
        memory.sides[side] = new OrderedHandleList;
        memory.sides[side]->Init();
        AppendNumbers(*memory.sides[side], values);
    }

    bool setupPhase = true;
    int32_t surrender[2] = {0, 0};
    std::vector<uint8_t> events;
    bool eventsRead = false;
    bool snapshotNext = false;
    bool loadedSnapshot = false;
    AiMemoryLists memory;
};

class StreamingOperation final : public StreamingData<NullOperation> {
public:
    StreamingOperation() { ++gFakeCalls.operationsMade; }
    void Write(FileStream& stream) override
    {
        WriteData(stream);
        stream.WriteShort(static_cast<int16_t>(windowSize));
    }
    void Load(FileStream& stream) override
    {
        ReadData(stream);
        windowSize = stream.ReadShort();
    }

    int32_t windowSize = 60;
};

class StreamingEditor final : public NullEditor {
public:
    bool MakesTournamentSave() override { return tournament; }

    bool tournament = false;
};

inline void ReadFakeAiMemory(FileStream& stream, AiMemoryLists& memory)
{
    for (OrderedHandleList*& slot : memory.sides) {
        if (stream.ReadByte() == 0 || stream.Failed())
            continue;
        slot = new OrderedHandleList;
        slot->Init();
        stream.ReadByte();
        int32_t count = stream.ReadCount(2);
        for (int32_t i = 0; i < count && !stream.Failed(); ++i)
            slot->Append(new StoredNumber(stream.ReadShort()));
    }
}

inline BattleServices* MakeStreamingBattle(BattleHost*)
{
    return new StreamingBattle;
}

inline OperationServices* MakeStreamingOperation()
{
    return new StreamingOperation;
}

inline void InstallStreamingMakers()
{
    SetBattleMakers(MakeStreamingBattle, MakeStreamingOperation);
    SetAiMemoryReader(ReadFakeAiMemory);
}

inline void RemoveStreamingMakers()
{
    SetBattleMakers(nullptr, nullptr);
    SetAiMemoryReader(nullptr);
}

}  // namespace gametest
