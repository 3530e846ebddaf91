/*
 * Keeps chat lines in fixed arrays packed from slot 0, oldest first, where the first empty text
 * marks the end. AddText splits a text to the width that SetLayout computed and passes each piece
 * to AddLine, which pushes out the oldest line when all slots are taken. SetLayout has to come
 * first, because the width starts at 0.
 */
#include "game/chat_log.h"

#include <algorithm>

#include "foundation/truncate.h"

namespace {

bool IsBreakMark(char c)
{
    return c == ' ' || c == ',' || c == ':' || c == ';' || c == '-';
}

}  // namespace

void ChatLog::SetLayout(int32_t viewWidth, int32_t viewHeight)
{
    width_ = viewWidth / 4;
    // A height of 600 gives 50 rows and 12.5, cut to 12; 800 gives 16, capped at the 14 lines
    // stored.
    int32_t shown = TruncateToInt32((viewHeight / kLineHeight) * 0.25);
    linesShown_ = std::min(kLines, shown);
}

int32_t ChatLog::Count() const
{
    int32_t n = 0;
    while (n < kLines && texts_[n].Length() > 0)
        ++n;
    return n;
}

void ChatLog::AddLine(const PString& text, int32_t side, uint32_t now)
{
    int32_t slot = Count();
    if (slot == kLines) {
        for (int32_t i = 1; i < kLines; ++i) {
            texts_[i - 1] = texts_[i];
            sides_[i - 1] = sides_[i];
            times_[i - 1] = times_[i];
        }
        slot = kLines - 1;
    }
    texts_[slot] = text;
    sides_[slot] = side;
    times_[slot] = now;
}

void ChatLog::AddText(const PString& text, int32_t side, uint32_t now, const Measure& measure)
{
    PString255 rest(text);
    bool indented = false;
    while (rest.Length() > 0) {
        if (measure(rest) <= width_) {
            AddLine(rest, side, now);
            return;
        }
        int32_t length = rest.Length();
        if (length < 2)
            return;
        // The first character is never a break: a line holds at least one.
        int32_t breakPoint = -1;
        // Until a word character is seen no mark counts as a break, so the indent's blanks are
        // never chosen.
        bool seenWordCharacter = false;
        int32_t end = length;
        PString255 prefix;
        for (int32_t n = 2; n <= length; ++n) {
            int32_t at = n - 1;
            char c = rest.CharAt(at);
            // A space becomes the break before measuring, so one that itself overflows can still
            // end the line; the other marks count only once they fit.
            if (c == ' ' && seenWordCharacter)
                breakPoint = at;
            prefix.AssignView(rest.View().substr(0, static_cast<size_t>(n)));
            if (measure(prefix) > width_) {
                // With no break found, the word is cut before the overflowing character: at = 5
                // gives end = 5, characters 0 to 4.
                if (breakPoint < 0)
                    breakPoint = at - 1;
                end = breakPoint + 1;
                break;
            }
            if (IsBreakMark(c) && seenWordCharacter)
                breakPoint = at;
            else if (!IsBreakMark(c))
                seenWordCharacter = true;
        }
        std::string_view tail = rest.View().substr(static_cast<size_t>(end));
        if (indented && end <= kIndent) {
            // Too narrow for the indent and a character: the indent alone
            // would be cut off again and again, so it is left out.
            PString255 bare;
            bare.AssignView(rest.View().substr(kIndent));
            rest = bare;
            indented = false;
            continue;
        }
        PString255 line;
        line.AssignView(rest.View().substr(0, static_cast<size_t>(end)));
        AddLine(line, side, now);
        while (!tail.empty() && tail.front() == ' ')
            tail.remove_prefix(1);
        if (tail.empty())
            return;
        PString255 next;
        next.PadWithSpaces(kIndent);
        next.AppendView(tail);
        rest = next;
        indented = true;
    }
}

void ChatLog::Expire(uint32_t now)
{
    int32_t expired = 0;
    // Unsigned subtraction keeps the age right when the clock wraps past zero. The scan stops at
    // the first younger line, so it relies on lines arriving in time order.
    while (expired < kLines && texts_[expired].Length() > 0 && now - times_[expired] >= kLineLifeMs)
        ++expired;
    if (expired == 0)
        return;
    for (int32_t i = expired; i < kLines; ++i) {
        texts_[i - expired] = texts_[i];
        sides_[i - expired] = sides_[i];
        times_[i - expired] = times_[i];
    }
    // The vacated tail must be emptied, or Count would still see the old copies.
    for (int32_t i = kLines - expired; i < kLines; ++i) {
        texts_[i].AssignView({});
        sides_[i] = 0;
        times_[i] = 0;
    }
}

void ChatLog::Clear()
{
    for (int32_t i = 0; i < kLines; ++i) {
        texts_[i].AssignView({});
        sides_[i] = 0;
        times_[i] = 0;
    }
}
