/*
 * Keeps a length byte, characters and a closing NUL consistent while strings are set, joined, cut,
 * compared and streamed. The text, number and resource forms narrow to AssignView or AppendView,
 * which clip to the free space and finish in SetLength. Resource text comes through one lookup
 * shared by all strings; until it is installed, loading a resource string empties the target and
 * appending one changes nothing.
 */
#include "foundation/pstring.h"

#include <cstring>

#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "foundation/truncate.h"

namespace {

StringTableLookup gStringTableLookup = nullptr;

std::string_view ResourceText(int32_t id)
{
    if (gStringTableLookup == nullptr)
        return {};
    return gStringTableLookup(id).value_or(std::string_view());
}

// Decimal text of a 32-bit number; the buffer holds at least 12 bytes.
std::string_view NumberText(int32_t n, char (&buffer)[12])
{
    // Digits come out lowest first, so they are written backwards from the end. The longest
    // result, -2147483648, takes 11 characters; no NUL is stored.
    char* end = buffer + sizeof buffer;
    char* p = end;
    // Negating as unsigned keeps INT32_MIN defined: its magnitude becomes 2147483648.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    // The body runs at least once, so 0 gives "0" and not an empty text.
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0)
        *--p = '-';
    return {p, static_cast<size_t>(end - p)};
}

// Accented Windows-1252 letters pass through unchanged, so they still differ by case in a caseless
// comparison.
uint8_t UpperAscii(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

void SetStringTableLookup(StringTableLookup lookup)
{
    gStringTableLookup = lookup;
}

// Needs 0 <= n <= capacity: the NUL then lands at most in the last of the buffer's capacity + 2
// bytes.
void PString::SetLength(int n)
{
    data_[0] = static_cast<uint8_t>(n);
    data_[n + 1] = 0;
}

void PString::Assign(const PString& other)
{
    if (&other == this)
        return;
    AssignView(other.View());
}

void PString::AssignPascal(const uint8_t* pascal)
{
    if (pascal == nullptr) {
        SetLength(0);
        return;
    }
    AssignView({reinterpret_cast<const char*>(pascal + 1), pascal[0]});
}

void PString::AssignCString(const char* text)
{
    AssignView(text == nullptr ? std::string_view() : std::string_view(text));
}

void PString::AssignView(std::string_view text)
{
    // A 15-character string given 20 characters keeps the first 15.
    size_t n = text.size() < static_cast<size_t>(capacity_) ? text.size() : static_cast<size_t>(capacity_);
    CopyBytes(text.data(), data_ + 1, n);
    SetLength(static_cast<int>(n));
}

void PString::AssignNumber(int32_t n)
{
    char buffer[12];
    AssignView(NumberText(n, buffer));
}

void PString::LoadResourceString(int32_t id)
{
    AssignView(ResourceText(id));
}

void PString::Append(const PString& other)
{
    AppendView(other.View());
}

void PString::AppendCString(const char* text)
{
    if (text != nullptr)
        AppendView(text);
}

void PString::AppendView(std::string_view text)
{
    int length = Length();
    // The length never exceeds the capacity, so room cannot go negative. With 12 of 15 used and 5
    // more offered, 3 are copied.
    size_t room = static_cast<size_t>(capacity_ - length);
    size_t n = text.size() < room ? text.size() : room;
    // Appending a string to itself works: n is at most the old length, so source and target do not
    // overlap.
    CopyBytes(text.data(), data_ + 1 + length, n);
    SetLength(length + static_cast<int>(n));
}

void PString::AppendNumber(int32_t n)
{
    char buffer[12];
    AppendView(NumberText(n, buffer));
}

void PString::AppendResourceString(int32_t id)
{
    AppendView(ResourceText(id));
}

void PString::AppendChar(char c)
{
    AppendView({&c, 1});
}

void PString::AppendFixed(float value, int decimals)
{
    // Callers pass non-negative values; a negative one is written with its
    // sign in front of the magnitude rather than a minus inside the fraction.
    double v = value;
    if (v < 0) {
        AppendChar('-');
        v = -v;
    }
    // The decimals are cut off, not rounded: 3.0625 with 3 decimals gives whole 3 and fraction 62.
    int32_t whole = TruncateToInt32(v);
    AppendNumber(whole);
    AppendChar('.');
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;
    char buffer[12];
    std::string_view fraction = NumberText(TruncateToInt32((v - whole) * scale), buffer);
    // Zeros lost from the front of the fraction are put back: 62 with 3 decimals becomes "062", so
    // the text reads 3.062.
    for (int i = static_cast<int>(fraction.size()); i < decimals; ++i)
        AppendChar('0');
    AppendView(fraction);
}

void PString::PadWithSpaces(int n)
{
    for (int i = 0; i < n && Length() < capacity_; ++i)
        AppendChar(' ');
}

char PString::CharAt(int i) const
{
    // An index equal to the capacity is still inside the buffer, as a full string has its NUL
    // there.
    if (i < 0 || i > capacity_)
        return 0;
    return static_cast<char>(data_[i + 1]);
}

void PString::SetCharAt(int i, char c)
{
    // Existing characters alone can be replaced; writing at Length() would destroy the NUL.
    if (i >= 0 && i < Length())
        data_[i + 1] = static_cast<uint8_t>(c);
}

// n is the number of characters kept. "ABCDE" with n = 2 becomes "AB" when keepHead is set and
// "DE" otherwise; a negative n empties the string.
void PString::Shorten(int n, bool keepHead)
{
    int length = Length();
    if (n >= length)
        return;
    if (n < 0) {
        SetLength(0);
        return;
    }
    if (!keepHead)
        CopyBytes(data_ + 1 + (length - n), data_ + 1, static_cast<size_t>(n));
    SetLength(n);
}

void PString::DropLast(int n)
{
    int length = Length();
    if (n <= 0)
        return;
    SetLength(n >= length ? 0 : length - n);
}

bool PString::Equals(const PString& other) const
{
    return View() == other.View();
}

// Orders by unsigned byte value, so accented letters come after ASCII. "a" against "B" gives 1
// with case and -1 without, as 97 > 66 but 65 < 66.
int PString::Compare(const PString& other, bool caseSensitive) const
{
    int a = Length();
    int b = other.Length();
    int n = a < b ? a : b;
    for (int i = 0; i < n; ++i) {
        uint8_t x = data_[i + 1];
        uint8_t y = other.data_[i + 1];
        if (!caseSensitive) {
            x = UpperAscii(x);
            y = UpperAscii(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With equal characters so far, the shorter string comes first: "AB" before "ABC".
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

// Accepts leading blanks, one optional minus and then digits, stopping at the first other
// character: " -12x" gives -12. Text without digits there gives 0.
int32_t PString::ToInt() const
{
    int length = Length();
    int i = 0;
    while (i < length && data_[i + 1] == ' ')
        ++i;
    bool negative = false;
    if (i < length && data_[i + 1] == '-') {
        negative = true;
        ++i;
    }
    uint32_t value = 0;  // wraps like the 32-bit register it was
    for (; i < length && data_[i + 1] >= '0' && data_[i + 1] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(data_[i + 1] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

void PString::SetRandomLetters()
{
    // Each position draws the case first and the letter second, from the last position to the
    // first. Changing this order changes both the text and what later draws return.
    for (int i = capacity_ - 1; i >= 0; --i) {
        int32_t upper = RandomInt(2);
        int32_t letter = RandomInt(26);
        data_[i + 1] = static_cast<uint8_t>((upper != 0 ? 'A' : 'a') + letter);
    }
    SetLength(capacity_);
}

void PString::ReadContents(FileStream& stream)
{
    int stored = stream.ReadByte();
    // A stored length of 40 read into 31 characters takes 31 bytes here and skips 9 below.
    int n = stored < capacity_ ? stored : capacity_;
    if (n > 0)
        stream.ReadBytes(data_ + 1, static_cast<size_t>(n));
    SetLength(n);
    stream.Skip(stored - n);
}

void PString::WriteContents(FileStream& stream) const
{
    // The extra byte is the length in front; the NUL is not written.
    stream.WriteBytes(data_, static_cast<size_t>(Length()) + 1);
}
