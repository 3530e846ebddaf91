#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/pstring.h"
#include "shell/pane.h"

// An editable box of 8 by 12 pixel character cells in the fixed-pitch font,
// filled row by row; typing and erasing happen at the end. The field is in
// the application's keyboard focus ring for as long as it exists.
class TextField : public Pane {
public:
    static constexpr int32_t kMaxColumns = 255;
    // Far more than any screen shows; keeps the buffer bounded.
    static constexpr int32_t kMaxRows = 255;
    static constexpr int32_t kCaretBlinkMs = 500;

    ~TextField() override;

    // Without fullLastCell the last cell stays free. With selectOnFocus the
    // whole text is marked when the field gains the focus, and the next
    // character typed replaces it.
    void Init(Pane* parent, int32_t x, int32_t y, int32_t columns, int32_t rows, bool fullLastCell, bool selectOnFocus);

    int32_t MaxLength() const;
    int32_t Length() const { return length_; }
    std::string_view TextView() const { return {text_.data(), static_cast<size_t>(length_)}; }
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    bool IsSelected() const { return selected_; }
    bool IsCaretShown() const { return caretShown_; }
    // A masked field shows a star for each character typed.
    void SetMasked(bool masked);
    bool IsMasked() const { return masked_; }

    // Stops at the maximum length.
    void AppendText(const PString& text);
    // Clipped to the string's capacity.
    void GetText(PString& out) const;
    void Clear();

    // Backspace and delete erase the last character; 32 to 126 are typed;
    // everything else is ignored.
    void KeyChar(uint8_t character) override;
    void SetFocused(bool focused) override;
    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void TimerTick() override;

private:
    void SetLength(int32_t length);

    std::vector<char> text_;   // columns x rows + 1 bytes, NUL-terminated
    int32_t length_ = 0;
    int32_t columns_ = 1;
    int32_t rows_ = 1;
    bool fullLastCell_ = false;
    bool selectOnFocus_ = false;
    bool selected_ = false;
    bool caretShown_ = true;
    bool masked_ = false;
};
