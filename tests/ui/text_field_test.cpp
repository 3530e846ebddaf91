// Text fields: what they take, the focus ring, selection on focus, the caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "ui/text_field.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// Types into text fields and checks what they store, how large they are, how the focus passes
// between them and how the caret and the stars are drawn. Characters arrive in two ways: KeyChar
// hands them straight to one field, while Type sends them through the application to the field
// that has the focus. Fields join the focus ring in creation order, and the ring gives out the
// focus during a pass, so a test runs Pass before it types.
class TextFields : public UiTest {
protected:
    TextField* NewField(int32_t y, int32_t columns, int32_t rows = 1, bool fullLastCell = false,
                        bool selectOnFocus = false)
    {
        auto* field = new TextField;
        field->Init(nullptr, 100, y, columns, rows, fullLastCell, selectOnFocus);
        return field;
    }
    static std::string TextOf(const TextField* field) { return std::string(field->TextView()); }
};

}  // namespace

TEST_F(TextFields, TakesOnlyPrintableAsciiUpToItsLength)
{
    struct Case {
        const char* name;
        int32_t columns, rows;
        // A field holds columns times rows characters, less one unless this is set: 10 by 1 holds
        // 9 or 10, and 3 by 2 holds 5.
        bool fullLastCell;
        std::vector<uint8_t> keys;
        const char* text;
    } cases[] = {
        {"last cell free", 10, 1, false, std::vector<uint8_t>(12, 'a'), "aaaaaaaaa"},
        {"last cell full", 10, 1, true, std::vector<uint8_t>(12, 'a'), "aaaaaaaaaa"},
        {"two rows", 3, 2, false, std::vector<uint8_t>(9, 'b'), "bbbbb"},
        {"controls, accents and tab ignored", 10, 1, false, {'A', 9, 31, 0, 200, 0xE9, 128, 255, '~', ' '}, "A~ "},
        {"backspace and delete erase the last", 10, 1, false, {'a', 'b', 'c', 8, 'd', 127}, "ab"},
        {"erasing an empty field", 10, 1, false, {8, 8, 127, 'z'}, "z"},
    };
    for (const Case& c : cases) {
        TextField* field = NewField(100, c.columns, c.rows, c.fullLastCell);
        // Codes 32 to 126 are stored. 8 and 127 both erase the last character, so a, b, c, 8, d,
        // 127 leaves "ab", and on an empty field they do nothing.
        for (uint8_t key : c.keys)
            field->KeyChar(key);
        EXPECT_EQ(TextOf(field), c.text) << c.name;
        app->DeletePane(field);
    }
}

TEST_F(TextFields, SizeFollowsTheCells)
{
    struct Case {
        int32_t columns, rows;
        // Columns are held between 1 and 255: 0 gives 1 * 8 + 8 = 16 wide with room for no
        // characters, and 300 gives 255 * 8 + 8 = 2048 wide and 255 * 2 - 1 = 509 characters. One
        // row is 18 high and a second adds 12.
        int32_t width, height, maxLength;
    } cases[] = {{10, 1, 88, 18, 9}, {0, 0, 16, 18, 0}, {254, 1, 2040, 18, 253}, {300, 2, 2048, 30, 509}};
    for (const Case& c : cases) {
        auto* field = new TextField;
        field->Init(nullptr, 0, 0, c.columns, c.rows, false, false);
        EXPECT_EQ(field->Columns() * 8 + 8, c.width) << c.columns;   // placement clips to the screen
        EXPECT_EQ(field->Height(), c.height) << c.columns;
        EXPECT_EQ(field->MaxLength(), c.maxLength) << c.columns;
        app->DeletePane(field);
    }
}

TEST_F(TextFields, AppendAndGetClipToTheirLimits)
{
    TextField* field = NewField(100, 20);
    // Twenty columns hold 19 characters, so the text is cut after the "j" of "juin".
    field->AppendText(PString63("Bataille de Caen, juin 1944"));
    EXPECT_EQ(TextOf(field), "Bataille de Caen, j");
    PString15 shorter;
    // The receiving string sets its own limit: of the field's 19 characters, 15 fit.
    field->GetText(shorter);
    EXPECT_EQ(shorter.View(), "Bataille de Cae");
    field->Clear();
    EXPECT_EQ(field->Length(), 0);
}

TEST_F(TextFields, TabMovesTheFocusInCreationOrder)
{
    TextField* first = NewField(100, 10);
    TextField* second = NewField(130, 10);
    TextField* third = NewField(160, 10);
    Pass();   // the first of the ring takes the focus
    EXPECT_EQ(app->FocusedField(), first);
    // The letters land in the first, second and third field in turn; the third tab wraps round, so
    // "d" joins "a" in the first.
    Type("a\tb\tc\td");
    EXPECT_EQ(TextOf(first), "ad");
    EXPECT_EQ(TextOf(second), "b");
    EXPECT_EQ(TextOf(third), "c");
    EXPECT_EQ(app->FocusedField(), first);   // wrapped round
    EXPECT_TRUE(LogOf("Key").empty());       // nothing reached the game

    // Tab goes to the next field only: behind a hidden one the focus stays.
    second->SetVisible(false);
    Type("\t");
    EXPECT_EQ(app->FocusedField(), first);
    Click(third);
    EXPECT_EQ(app->FocusedField(), third);
    // From the third field the next one is the first, which is visible, so the hidden second does
    // not hold the focus back here.
    Type("\t");
    EXPECT_EQ(app->FocusedField(), first);

    // Escape goes to the game, not to the field.
    Type("\x1B");
    EXPECT_EQ(LogOf("Key"), (std::vector<std::string>{"Key 27 0 0"}));
}

TEST_F(TextFields, SelectOnFocusMarksTheTextForReplacing)
{
    TextField* plain = NewField(100, 10);
    TextField* marked = NewField(130, 10, 1, false, true);
    Pass();
    // The text is put in while the other field has the focus. Gaining the focus sets the mark, not
    // having text, so nothing is marked yet.
    marked->AppendText(PString15("Hans"));
    EXPECT_FALSE(marked->IsSelected());
    Type("\t");
    EXPECT_EQ(app->FocusedField(), marked);
    EXPECT_TRUE(marked->IsSelected());
    // The "K" replaces "Hans" and clears the mark, and the rest is appended. If the mark stayed
    // on, each letter would replace the one before and leave "l".
    Type("Karl");
    EXPECT_EQ(TextOf(marked), "Karl");
    EXPECT_FALSE(marked->IsSelected());

    // Leaving clears the mark; coming back marks it again, and backspace
    // then clears the text and erases nothing more.
    Type("\t");
    EXPECT_EQ(app->FocusedField(), plain);
    EXPECT_FALSE(marked->IsSelected());
    Type("\t");
    EXPECT_TRUE(marked->IsSelected());
    marked->KeyChar(8);
    EXPECT_EQ(TextOf(marked), "");
    EXPECT_FALSE(marked->IsSelected());
}

TEST_F(TextFields, CaretBlinksEveryHalfSecondUnlessAPopupIsOpen)
{
    TextField* field = NewField(100, 10);
    Pass();
    EXPECT_TRUE(field->IsCaretShown());
    platform::AdvanceVirtualClock(500);
    Pass();
    EXPECT_FALSE(field->IsCaretShown());
    // One millisecond short of the next half second, so the caret must not change yet; the single
    // millisecond that follows makes it due.
    platform::AdvanceVirtualClock(499);
    Pass();
    EXPECT_FALSE(field->IsCaretShown());
    platform::AdvanceVirtualClock(1);
    Pass();
    EXPECT_TRUE(field->IsCaretShown());
    app->SetPopupOpen(true);
    // A full half second passes, which would have hidden the caret, but it stays as it was while
    // the popup is open.
    platform::AdvanceVirtualClock(500);
    Pass();
    EXPECT_TRUE(field->IsCaretShown());
    app->SetPopupOpen(false);
}

TEST_F(TextFields, LeavesTheFocusRingWhenDestroyed)
{
    TextField* first = NewField(100, 10);
    TextField* second = NewField(130, 10);
    Pass();
    app->DeletePane(first);
    // Deleting the focused field does not hand the focus on at once. There is none until the next
    // pass gives it to the first field left in the ring.
    EXPECT_EQ(app->FocusedField(), nullptr);
    Pass();
    EXPECT_EQ(app->FocusedField(), second);
    Type("x");
    EXPECT_EQ(TextOf(second), "x");
}

// A password is typed with someone beside the screen: the field shows a star
// for each character and keeps the characters themselves.
TEST_F(TextFields, AMaskedFieldShowsOnlyStars)
{
    // Copies the pixels of a field of 10 columns and one row, which is 10 * 8 + 8 = 88 wide and 18
    // high, so that two fields can be compared whole.
    auto shownAt = [this](int32_t y) {
        std::vector<uint16_t> pixels;
        for (int32_t row = y; row < y + 18; ++row)
            for (int32_t x = 100; x < 100 + 88; ++x)
                pixels.push_back(Shown(x, row));
        return pixels;
    };
    NewField(400, 10);   // holds the focus, which the others' frames would show
    TextField* masked = NewField(100, 10);
    masked->SetMasked(true);
    TextField* stars = NewField(200, 10);
    TextField* plain = NewField(300, 10);
    masked->AppendText(PString15(std::string_view("secret")));
    // Six stars for the six letters of "secret": the masked field must look just like a field that
    // really holds them.
    stars->AppendText(PString15(std::string_view("******")));
    plain->AppendText(PString15(std::string_view("secret")));
    app->AddDirtyPane(app->RootPane());
    Drain();
    EXPECT_EQ(shownAt(100), shownAt(200));
    EXPECT_NE(shownAt(100), shownAt(300));
    // The mask changes what is drawn, not what is stored.
    EXPECT_EQ(TextOf(masked), "secret");
    // Unmasked again, it shows the text.
    masked->SetMasked(false);
    // Nothing is marked dirty by hand this time, so SetMasked itself has to bring about the
    // redraw.
    Drain();
    EXPECT_EQ(shownAt(100), shownAt(300));
}
