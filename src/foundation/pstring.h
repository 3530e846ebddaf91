#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/base_object.h"

// A length-prefixed Windows-1252 string held in a buffer inside the object:
// a length byte, the characters and a NUL after them. Everything that
// lengthens a string clips at the capacity; nothing fails.
class PString : public BaseObject {
public:
    PString(const PString&) = delete;
    PString& operator=(const PString&) = delete;

    void Read(FileStream& stream) override { ReadContents(stream); }
    void Write(FileStream& stream) override { WriteContents(stream); }

    int Length() const { return data_[0]; }
    int Capacity() const { return capacity_; }
    const char* CStr() const { return reinterpret_cast<const char*>(data_ + 1); }
    const uint8_t* Data() const { return data_; }
    std::string_view View() const { return {CStr(), static_cast<size_t>(Length())}; }

    void Assign(const PString& other);
    void AssignPascal(const uint8_t* pascal);
    void AssignCString(const char* text);
    void AssignView(std::string_view text);
    void AssignNumber(int32_t n);
    void LoadResourceString(int32_t id);

    void Append(const PString& other);
    void AppendCString(const char* text);
    void AppendView(std::string_view text);
    void AppendNumber(int32_t n);
    void AppendResourceString(int32_t id);
    void AppendChar(char c);
    void AppendFixed(float value, int decimals);
    void PadWithSpaces(int n);

    // Callers keep 0 <= i < Length(); outside the buffer the answer is NUL.
    char CharAt(int i) const;
    char CharFromEnd(int i) const { return CharAt(Length() - 1 - i); }
    void SetCharAt(int i, char c);

    void Shorten(int n, bool keepHead);
    void DropLast(int n);

    bool Equals(const PString& other) const;
    int Compare(const PString& other, bool caseSensitive) const;
    int32_t ToInt() const;
    void SetRandomLetters();

    // A length byte, then the characters. A stored string longer than the
    // capacity is clipped and the rest skipped, so the stream stays aligned.
    void ReadContents(FileStream& stream);
    void WriteContents(FileStream& stream) const;

protected:
    // The buffer belongs to the derived object and holds capacity + 2 bytes;
    // it is not touched here, as it is not constructed yet.
    PString(uint8_t* buffer, int16_t capacity) : data_(buffer), capacity_(capacity) {}

private:
    void SetLength(int n);

    uint8_t* data_;
    int16_t capacity_;
};

// The fixed-capacity forms.
template <int16_t N>
class FixedPString final : public PString {
public:
    FixedPString() : PString(buffer_, N) {}
    FixedPString(const PString& other) : PString(buffer_, N) { Assign(other); }
    FixedPString(const FixedPString& other) : PString(buffer_, N) { Assign(other); }
    explicit FixedPString(std::string_view text) : PString(buffer_, N) { AssignView(text); }
    FixedPString& operator=(const PString& other)
    {
        Assign(other);
        return *this;
    }
    FixedPString& operator=(const FixedPString& other)
    {
        Assign(other);
        return *this;
    }

private:
    uint8_t buffer_[N + 2] = {};
};

using PString15 = FixedPString<15>;
using PString31 = FixedPString<31>;
using PString63 = FixedPString<63>;
using PString127 = FixedPString<127>;
using PString255 = FixedPString<255>;

// The string table is built into the program by another part of it; until a
// lookup is installed every id is absent. The lookup gives the Windows-1252
// text of an id, or nothing when the id is absent.
using StringTableLookup = std::optional<std::string_view> (*)(int32_t id);
void SetStringTableLookup(StringTableLookup lookup);
