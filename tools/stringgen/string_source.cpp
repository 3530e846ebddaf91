/*
 * Checks a table of numbered texts and writes it out as C++ source. ParseStringTable takes the
 * table line by line: the id goes through ParseId and an order check, the text through Unescape
 * and then ToCp1252, and the first failure ends the run with its line number. GenerateTableSource
 * turns the accepted entries into an array definition and relies on the checks already made. Texts
 * stay UTF-8 until ToCp1252, so the length limit counts Windows-1252 bytes.
 */
#include "stringgen/string_source.h"

#include "gen_common/gen_common.h"
#include "platform/codepage.h"

namespace stringgen {

namespace {

using gencommon::AppendLiteral;
using gencommon::Fail;

constexpr int32_t kMaxId = 2147483647;

bool ParseId(std::string_view digits, int32_t& id)
{
    // Refusing leading zeros leaves one spelling for each id: "0" passes and "07" does not. Ten
    // digits at most also keep the sum below within 64 bits.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // Ten digits can still be too large for the id: 2147483648 fails here, before the cast could
    // change it.
    if (value > kMaxId)
        return false;
    id = static_cast<int32_t>(value);
    return true;
}

bool Unescape(std::string_view raw, std::string& out, std::string& problem)
{
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        // Unsigned, since bytes of UTF-8 sequences could otherwise be negative and pass for
        // control characters.
        auto b = static_cast<unsigned char>(raw[i]);
        // This also refuses a carriage return, so a table with Windows line ends fails with
        // control character 13.
        if (b < 0x20 || b == 0x7F) {
            problem = "control character " + std::to_string(b) + " (write \\t or \\n for a tab or a new line)";
            return false;
        }
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        // Must come before the next character is read, which would lie past the end.
        if (i + 1 == raw.size()) {
            problem = "backslash at the end of the text";
            return false;
        }
        // Stepping over the second character keeps it from starting an escape of its own: two
        // backslashes and an n give a backslash and an n.
        char next = raw[++i];
        if (next == 't')
            out += '\t';
        else if (next == 'n')
            out += '\n';
        else if (next == '\\')
            out += '\\';
        else {
            problem = std::string("unknown escape \\") + next;
            return false;
        }
    }
    return true;
}

// Length of the strict UTF-8 sequence at text[i] and its code point; 0 when
// the bytes there are not valid UTF-8 (stray, truncated, overlong, surrogate
// or beyond U+10FFFF).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& c)
{
    auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b = at(i);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    // Sequence length, payload bits of the lead byte and the smallest code
    // point that needs that length.
    struct Form {
        unsigned char mask, lead, payload;
        size_t length;
        char32_t min;
    };
    // The mask keeps the bits that mark the length: 0xE2 & 0xF0 is 0xE0, so three bytes. A
    // continuation byte such as 0x82 matches no row and is refused as a start.
    static constexpr Form kForms[] = {
        {0xE0, 0xC0, 0x1F, 2, 0x80}, {0xF0, 0xE0, 0x0F, 3, 0x800}, {0xF8, 0xF0, 0x07, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& f : kForms)
        if ((b & f.mask) == f.lead)
            form = &f;
    if (form == nullptr)
        return 0;
    size_t n = form->length;
    char32_t min = form->min;
    c = b & form->payload;
    // Catches a sequence cut off by the end of the text before the loop reads past it.
    if (i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
        c = (c << 6) | (at(i + k) & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

std::string Hex(char32_t c)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    // Starts at the fourth digit, or the sixth above 0xFFFF: U+00E9, but U+01F600.
    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
        s += kDigits[(c >> shift) & 0xF];
    return "U+" + s;
}

bool ToCp1252(std::string_view utf8, std::string& out, std::string& problem)
{
    out.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c;
        size_t n = DecodeUtf8(utf8, i, c);
        if (n == 0) {
            problem = "invalid UTF-8 at byte " + std::to_string(i + 1) + " of the text";
            return false;
        }
        // Tab and new line can only come from escapes here.
        if (c >= 0x80 && c < 0xA0) {
            problem = "control character " + Hex(c);
            return false;
        }
        std::string mapped = platform::Utf8ToCp1252(utf8.substr(i, n));
        // One character must become exactly one byte; anything else is reported, not replaced.
        if (mapped.size() != 1) {
            problem = "character " + Hex(c) + " has no Windows-1252 form";
            return false;
        }
        out += mapped;
        i += n;
    }
    return true;
}

}  // namespace

bool ParseStringTable(std::string_view source, std::vector<Entry>& entries, std::string& error)
{
    entries.clear();
    int line = 0;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view text = source.substr(start, end - start);
        // For a last line without a line end this goes one past the size, which just ends the
        // loop.
        start = end + 1;
        // Counted before comments and empty lines are skipped, so that errors name the line as an
        // editor shows it.
        ++line;
        if (text.empty() || text[0] == '#')
            continue;

        // The first tab divides id and text; a further raw tab is refused by Unescape.
        size_t tab = text.find('\t');
        if (tab == std::string_view::npos)
            return Fail(error, line, "no tab between the id and the text");
        Entry entry;
        if (!ParseId(text.substr(0, tab), entry.id))
            return Fail(error, line, "the id is not a decimal number from 0 to 2147483647 without leading zeros");
        // As the ids must rise, comparing with the last entry is enough to find any repeat.
        if (!entries.empty() && entry.id <= entries.back().id) {
            return Fail(error, line,
                        entry.id == entries.back().id ? "id " + std::to_string(entry.id) + " appears twice"
                                                      : "id " + std::to_string(entry.id) + " is not above the one before");
        }

        std::string utf8, problem;
        if (!Unescape(text.substr(tab + 1), utf8, problem) || !ToCp1252(utf8, entry.text, problem))
            return Fail(error, line, problem);
        if (entry.text.empty())
            return Fail(error, line, "empty text (leave the id out instead)");
        // Measured after the conversion, so an accented letter of two UTF-8 bytes counts as one.
        if (entry.text.size() > kMaxTextBytes)
            return Fail(error, line, "text longer than " + std::to_string(kMaxTextBytes) + " bytes");
        entries.push_back(std::move(entry));
    }
    return true;
}

std::string GenerateTableSource(const std::vector<Entry>& entries)
{
    std::string out =
        "// Generated by stringgen from data/strings.tsv; edit that file instead.\n"
        "#include \"game/string_table.h\"\n"
        "\n"
        "namespace {\n"
        "\n";
    // C++ has no arrays of length zero, so an empty table gets a function that returns an empty
    // span.
    if (entries.empty()) {
        out += "}  // namespace\n\nstd::span<const StringTableEntry> StringTableEntries()\n{\n    return {};\n}\n";
        return out;
    }
    out += "constexpr StringTableEntry kEntries[] = {\n";
    for (const Entry& entry : entries) {
        out += "    {" + std::to_string(entry.id) + ", std::string_view(";
        AppendLiteral(out, entry.text);
        // The size of the text itself, not of its escaped form in the literal.
        out += ", " + std::to_string(entry.text.size()) + ")},\n";
    }
    out +=
        "};\n"
        "\n"
        "}  // namespace\n"
        "\n"
        "std::span<const StringTableEntry> StringTableEntries()\n"
        "{\n"
        "    return kEntries;\n"
        "}\n";
    return out;
}

}  // namespace stringgen
