// The window's messages: keys to the game, characters to the focused field
// or the default button, mouse events into the pane tree, activation, and the
// keyboard focus ring.
#include "platform/backend.h"
#include "shell/application.h"
#include "shell/display_service.h"

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;

// Marks a key or mouse event being handled by the game or a pane.
class InputDispatch {
public:
    explicit InputDispatch(bool& flag) : flag_(flag) { flag_ = true; }
    ~InputDispatch() { flag_ = false; }
    InputDispatch(const InputDispatch&) = delete;
    InputDispatch& operator=(const InputDispatch&) = delete;

private:
    bool& flag_;
};

}  // namespace

void Application::WindowProc(const platform::Message& message)
{
    using platform::MessageKind;
    // A handler may delete the very pane it is called on; the scope holds such deletions back at
    // least until the message has been handled.
    DeferralScope scope(*this);
    switch (message.kind) {
    case MessageKind::kActivate:
        HandleActivation(message.active);
        break;
    case MessageKind::kArrowKeyDown:
        // Arrow keys go to the game even while a field has the focus, unlike characters.
        if (active_ && gFirstDisplaySetUp == 0 && game_ != nullptr) {
            {
                InputDispatch dispatch(inInputDispatch_);
                game_->KeyPressed(message.code, false, false);
            }
            // With the flag down the run loop gets past its early return for a movie, so this same
            // pass can already draw again.
            moviePlaying_ = false;
        } else {
            PassToDefault();
        }
        break;
    case MessageKind::kCharacter:
        HandleCharacter(message);
        break;
    case MessageKind::kAltCharacter:
        if (!active_ || gFirstDisplaySetUp != 0)
            break;
        if (game_ != nullptr)
            game_->KeyPressed(message.code, true, false);
        moviePlaying_ = false;
        break;
    case MessageKind::kMouseMove:
        HandleMouseMove(message.position.x, message.position.y);
        break;
    case MessageKind::kLeftDown:
    case MessageKind::kLeftDoubleClick:
        HandleButtonDown(message, false);
        break;
    case MessageKind::kRightDown:
        HandleButtonDown(message, true);
        break;
    case MessageKind::kLeftUp:
        HandleButtonUp(message.position.x, message.position.y, false);
        break;
    case MessageKind::kRightUp:
        HandleButtonUp(message.position.x, message.position.y, true);
        break;
    case MessageKind::kCloseRequest:
        // The game's own way out, never an abrupt end.
        if (game_ != nullptr) {
            InputDispatch dispatch(inInputDispatch_);
            game_->CloseRequested();
        } else {
            RequestQuit();
        }
        break;
    case MessageKind::kOtherKeyDown:
    case MessageKind::kKeyUp:
    case MessageKind::kOther:
    case MessageKind::kNone:
        PassToDefault();
        break;
    }
}

void Application::HandleActivation(bool active)
{
    // Activation that comes before these three exist is ignored and leaves active_ as it was.
    if (livePictures_ == nullptr || rootPane_ == nullptr || display_ == nullptr)
        return;
    if (!active) {
        active_ = false;
        return;
    }
    // Repeated activation does nothing: gamma and surfaces are restored only on the change from
    // inactive to active.
    if (active_)
        return;
    active_ = true;
    display_->SetGamma(gamma_);
    RestoreSurfaces();
    if (game_ != nullptr)
        game_->Reactivated();
}

void Application::HandleCharacter(const platform::Message& message)
{
    if (!active_ || gFirstDisplaySetUp != 0 || game_ == nullptr)
        return;
    moviePlaying_ = false;
    uint8_t c = message.code;
    InputDispatch dispatch(inInputDispatch_);
    // Enter belongs to the default button first, even while a field has the focus. With no button
    // to press it falls through and is treated like other characters.
    if (c == kEnter) {
        if (Pane* button = FindDefaultButton()) {
            button->Press(false);
            return;
        }
    }
    // Escape passes a focused field by and reaches the game.
    if (focusedField_ != nullptr && c != kEscape) {
        if (c == kTab) {
            FocusNextField();
        } else {
            focusedField_->KeyChar(c);
            characterTaken_ = true;
        }
        return;
    }
    game_->KeyPressed(c, false, message.keypad);
}

// A pane with the capture gets the moves even when the pointer is outside it or a modal pane is
// open; the inside flag tells it which side of its border the pointer is on. The run loop also
// sends a move in passes without a message, and held buttons rely on that to repeat.
void Application::HandleMouseMove(int32_t x, int32_t y)
{
    if (!active_ || rootPane_ == nullptr)
        return;
    if (Pane* pane = capturePane_) {
        pane->ScreenToLocal(x, y);
        pane->MouseTrack(x, y, pane->ContainsLocalPoint(x, y), 0);
        return;
    }
    Pane* modal = TopModalPane();
    (modal != nullptr ? modal : rootPane_)->DispatchHover(x, y);
}

void Application::HandleButtonDown(const platform::Message& message, bool right)
{
    // One mouse button counts at a time. A second press during the first is dropped, and because
    // its flag stays clear, HandleButtonUp ignores its release too.
    if (rootPane_ == nullptr || leftButtonDown_ || rightButtonDown_)
        return;
    moviePlaying_ = false;
    int32_t x = message.position.x;
    int32_t y = message.position.y;
    bool doubleClick = message.kind == platform::MessageKind::kLeftDoubleClick;
    bool& buttonDown = right ? rightButtonDown_ : leftButtonDown_;
    InputDispatch dispatch(inInputDispatch_);
    Pane* modal = TopModalPane();
    if (modal != nullptr) {
        if (modal->ContainsScreenPoint(x, y)) {
            // Set before the dispatch: a loop opened by the press may take the release itself, and
            // setting the flag afterwards would leave the button marked as down.
            buttonDown = true;
            modal->DispatchMouseDown(x, y, doubleClick, message.shift, message.control);
        } else {
            // The flag stays clear here, so the release of a rejected click reaches no pane.
            modal->RejectClick();
        }
    } else {
        buttonDown = true;
        rootPane_->DispatchMouseDown(x, y, doubleClick, message.shift, message.control);
    }
    // The capture is looked at after the dispatch, which may have changed it. With a modal pane
    // open, only that pane itself is told of the right press, not a child of it that holds the
    // capture.
    if (right && capturePane_ != nullptr && (modal == nullptr || capturePane_ == modal))
        capturePane_->RightMouseDown(x, y);
}

void Application::HandleButtonUp(int32_t x, int32_t y, bool right)
{
    bool& buttonDown = right ? rightButtonDown_ : leftButtonDown_;
    bool otherDown = right ? leftButtonDown_ : rightButtonDown_;
    bool wasDown = buttonDown;
    // Cleared before the release is handled: a loop of its own opened from
    // there (a dialog) must take its first press.
    buttonDown = false;
    // A release without a recorded press is not delivered. The pane is kept in a local because the
    // capture is given up before MouseUp runs, which may open a dialog. The coordinates are still
    // those of the screen, unlike the ones MouseTrack gets.
    if (capturePane_ != nullptr && wasDown && !otherDown) {
        Pane* pane = capturePane_;
        ReleaseMouseCapture();
        InputDispatch dispatch(inInputDispatch_);
        pane->MouseUp(x, y, right);
    }
}

void Application::SampleModifierKeys()
{
    shiftDown_ = platform::gBackend->IsKeyDown(platform::Key::kShift);
    controlDown_ = platform::gBackend->IsKeyDown(platform::Key::kControl);
}

bool Application::IsShiftDown() const
{
    // Within the run loop the answer is the sample taken at the start of the pass, before its
    // message is handled, so one pass works with one state. Outside the loop nothing refreshes the
    // sample, and the keyboard is asked directly.
    return runLoopRunning_ ? shiftDown_ : platform::gBackend->IsKeyDown(platform::Key::kShift);
}

bool Application::IsControlDown() const
{
    return runLoopRunning_ ? controlDown_ : platform::gBackend->IsKeyDown(platform::Key::kControl);
}

// --- Keyboard focus

void Application::SetFocusable(Pane* field, bool add)
{
    // Adding a field that has the focus takes the focus from it as well, and the field is not
    // told. KeepFocusValid chooses again at a later frame.
    if (focusedField_ == field)
        focusedField_ = nullptr;
    if (add) {
        // A field added again keeps its place in the ring.
        if (!focusRing_->Contains(field))
            focusRing_->Append(field);
    } else {
        focusRing_->Remove(field, false);
    }
}

void Application::SetFocus(Pane* field)
{
    // The new field is stored before either field is told, so a callback that asks for the focus
    // finds the new state. Nothing is checked here; FocusField and KeepFocusValid do that
    // beforehand.
    Pane* old = focusedField_;
    focusedField_ = field;
    if (old != nullptr && old != field)
        old->SetFocused(false);
    if (field != nullptr && field != old)
        field->SetFocused(true);
}

bool Application::CanTakeFocus(Pane* field) const
{
    // The ring is asked before the field itself, so a pointer that is no longer in the ring is not
    // followed.
    if (field == nullptr || !focusRing_->Contains(field) || !field->IsVisible() || !field->IsEnabled())
        return false;
    // Fields behind a modal pane are refused, or typing would go to a screen the dialog covers.
    Pane* modal = TopModalPane();
    return modal == nullptr || modal->Contains(field);
}

void Application::FocusField(Pane* field)
{
    if (field == focusedField_ || !CanTakeFocus(field))
        return;
    field->Invalidate();
    if (focusedField_ != nullptr)
        focusedField_->Invalidate();
    SetFocus(field);
}

void Application::FocusNextField()
{
    if (focusedField_ == nullptr || focusRing_->Count() == 0)
        return;
    // Only one neighbour is tried; if it cannot take the focus, the focus stays where it is.
    FocusField(static_cast<Pane*>(focusRing_->Neighbour(focusedField_, true, true)));
}

// Runs before a frame is drawn, after timers and the game may have hidden or disabled fields. Take
// a ring of A, B and C where A has the focus but is hidden: if only B is usable, the walk ends at
// B; if none is, it comes back to A and the focus becomes null.
void Application::KeepFocusValid()
{
    if (popupOpen_ || (focusedField_ == nullptr && focusRing_->Count() == 0))
        return;
    Pane* before = focusedField_;
    // With no focus yet, the first field in the ring is the candidate, so a new screen with fields
    // gets a focus by itself.
    Pane* now = focusedField_ != nullptr ? focusedField_ : focusRing_->GetAs<Pane>(0);
    if (!CanTakeFocus(now)) {
        Pane* start = now;
        Pane* walk = now;
        // The start is known to be unusable, so the walk steps first and tests afterwards; meeting
        // the start again ends it.
        do {
            walk = static_cast<Pane*>(focusRing_->Neighbour(walk, true, true));
        } while (walk != nullptr && walk != start && !CanTakeFocus(walk));
        now = walk;
        if (now == before || !CanTakeFocus(now))
            now = nullptr;
    }
    if (now == before)
        return;
    if (before != nullptr && focusRing_->Contains(before))
        before->Invalidate();
    if (now != nullptr)
        now->Invalidate();
    SetFocus(now);
}

void Application::AddDefaultButton(Pane* button)
{
    // The front place makes FindDefaultButton meet the newest button first.
    defaultButtons_->InsertAt(button, 0);
}

void Application::RemoveDefaultButton(Pane* button)
{
    defaultButtons_->Remove(button, false);
}

Pane* Application::FindDefaultButton() const
{
    Pane* modal = TopModalPane();
    for (int32_t i = 0; i < defaultButtons_->Count(); ++i) {
        Pane* button = defaultButtons_->GetAs<Pane>(i);
        // A screen's default button under an open dialog is passed over, so Enter cannot press it.
        if (button->IsVisible() && button->IsEnabled() && (modal == nullptr || modal->Contains(button)))
            return button;
    }
    return nullptr;
}
