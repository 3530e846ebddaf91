// The screens of a TCP/IP game: the joining player's address screen and
// waiting texts, the host's waiting screen with this machine's addresses,
// the joining player's wait for the next battle of an operation, and the
// panel that shows a result file on its way.
#include "controller/network_screens.h"

#include <array>

#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "controller/transfer_panel.h"
#include "foundation/pstring.h"
#include "game/game_options.h"
#include "net/net_session.h"
#include "shell/application.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"
#include "ui/text_field.h"

namespace {

constexpr int32_t kPictureNetworkScreen = 11168;
constexpr int32_t kPictureOk = 11101;
constexpr int32_t kPictureCancel = 11103;
constexpr int32_t kDialogStripKind = 0;

constexpr int32_t kStringWaiting = 1680;
constexpr int32_t kStringReceivingGame = 1690;
constexpr int32_t kStringMayTakeTime = 1691;
constexpr int32_t kStringOpponentAddress = 1694;
constexpr int32_t kStringNextBattle = 1712;
constexpr int32_t kStringNextBattleElsewhere = 1713;
constexpr int32_t kStringOneAddress = 1719;
constexpr int32_t kStringAddresses = 1720;

// The address screen.
constexpr int32_t kAddressLabelX = 130;
constexpr int32_t kAddressY = 60;
// Counted from 130, the label ends at 300, ten short of the first box at 310.
constexpr int32_t kAddressLabelWidth = 170;
constexpr int32_t kAddressFieldX[] = {310, 348, 386, 424};
constexpr int32_t kAddressFieldColumns = 3;
// Each dot fills the gap before the next box: 342 plus the width of 6 ends at 348, where the
// second box begins, and likewise 380 to 386 and 418 to 424. Moving the boxes means moving these
// too.
constexpr int32_t kDotX[] = {342, 380, 418};
constexpr int32_t kDotY = 65;
constexpr int32_t kDotWidth = 6;
constexpr int32_t kAddressOkX = 180;
constexpr int32_t kAddressCancelX = 330;
constexpr int32_t kAddressButtonsY = 130;

// The host's waiting screen.
constexpr int32_t kWaitingTextX = 70;
constexpr int32_t kWaitingTextY = 40;
constexpr int32_t kLocalAddressX = 230;
constexpr int32_t kLocalAddressY = 70;
// Three addresses stand at 70, 86 and 102. A fourth would come at 118, so the further lines that
// start at 126 stay clear of them.
constexpr int32_t kLineStep = 16;
constexpr int32_t kLocalAddressWidth = 100;
constexpr int32_t kHostCancelX = 230;
constexpr int32_t kHostCancelY = 170;
// Further lines go under the three addresses there can be.
constexpr int32_t kFurtherLinesY = 126;

// The joining player's waiting texts.
constexpr int32_t kJoinTextX = 135;
constexpr int32_t kJoinTextY = 50;
constexpr int32_t kJoinTextWidth = 330;
constexpr int32_t kJoinLineStep = 20;
constexpr int32_t kJoinCancelX = 245;
constexpr int32_t kJoinCancelY = 180;

// The panes kept here say when they go, so that no pointer outlives its pane.
class NetworkOwned {
public:
    explicit NetworkOwned(NetworkScreens& owner) : owner_(&owner) {}
    virtual ~NetworkOwned() = default;
    // Cuts the link back, so a pane that outlives the NetworkScreens object no longer calls into
    // it when it is destroyed.
    void Detach() { owner_ = nullptr; }

protected:
    void Gone(const Pane* pane)
    {
        if (owner_ != nullptr)
            owner_->PaneGone(pane);
    }

private:
    NetworkScreens* owner_;
};

// Adds the report to whatever pane class is given as Base. The report is made in this destructor's
// body, before the base destructors run, so the owner link can still be read and the pointer
// handed over still equals the one NetworkScreens stored.
template <class Base>
class NetworkOwnedPane final : public Base, public NetworkOwned {
public:
    explicit NetworkOwnedPane(NetworkScreens& owner) : NetworkOwned(owner) {}
    ~NetworkOwnedPane() override { Gone(this); }
};

// One number of the address. A dot, or a digit typed into a full box, goes
// on to the next box, so that an address typed or pasted whole into the
// first box fills all four.
class AddressBox final : public TextField {
public:
    void SetNext(AddressBox* next) { next_ = next; }

    // Filters what reaches TextField: separators and overflowing digits move the focus along the
    // chain of boxes, other digits and control characters are passed on, and the rest is dropped.
    void KeyChar(uint8_t character) override
    {
        const bool digit = character >= '0' && character <= '9';
        if (character == '.' || character == ',') {
            // A dot moves on only from a box that has text and no selection. In an empty or
            // selected box, or in the last one, it is swallowed, so a doubled dot does not skip
            // past an empty box.
            if (next_ != nullptr && Length() > 0 && !IsSelected())
                gApplication->FocusField(next_);
            return;
        }
        // A selected box does not count as full, so its digit goes to TextField below. With a
        // limit of three and no selection, the 1 of "1921" finds "192" in place and goes to the
        // next box.
        if (digit && !IsSelected() && Length() >= MaxLength()) {
            if (next_ != nullptr) {
                gApplication->FocusField(next_);
                // The next box applies the same test, so a digit can pass over several full boxes.
                // It is dropped at the last one, which has no next box.
                next_->KeyChar(character);
            }
            return;
        }
        // An address holds digits only; editing keys pass.
        if (digit || character < 32 || character == 127)
            TextField::KeyChar(character);
    }

private:
    AddressBox* next_ = nullptr;
};

// Casts sideways from the Pane base to NetworkOwned, which works only on a live object. That holds
// because a destroyed pane has already cleared its pointer through PaneGone. Null gives a null
// cast and nothing happens.
void Detach(Pane* pane)
{
    if (auto* owned = dynamic_cast<NetworkOwned*>(pane))
        owned->Detach();
}

}  // namespace

// The panes are not deleted here, only detached, since they may go later than this object.
NetworkScreens::~NetworkScreens()
{
    Detach(networkScreen_);
    Detach(waitingRoot_);
    Detach(transferPanel_);
}

// Works by comparing addresses only. A pane that was already forgotten or replaced matches
// nothing, so its late report cannot clear the pointer to its successor.
void NetworkScreens::PaneGone(const Pane* pane)
{
    if (pane == networkScreen_)
        ForgetNetworkScreen();
    else if (pane == waitingRoot_)
        waitingRoot_ = nullptr;
    else if (pane == transferPanel_)
        transferPanel_ = nullptr;
}

// Drops the pointers without deleting anything. The boxes are children of the screen, so their
// pointers must go with it, and the line count starts again for the next screen.
void NetworkScreens::ForgetNetworkScreen()
{
    networkScreen_ = nullptr;
    for (TextField*& field : addressFields_)
        field = nullptr;
    waitingLines_ = 0;
}

// Every pane here tells of its own going.
void NetworkScreens::FrontEndGone() {}

PicturePane* NetworkScreens::NetworkScreen() const
{
    return networkScreen_;
}

// An index outside 0 to 3 also gives null.
TextField* NetworkScreens::AddressField(int32_t index) const
{
    return index >= 0 && index < kAddressFields ? addressFields_[index] : nullptr;
}

TransferPanel* NetworkScreens::GetTransferPanel() const
{
    return transferPanel_;
}

// Forgetting comes before the new pointer is stored, because it would otherwise wipe it. A
// previous screen is not deleted here, and waitingRoot_ is left as it is.
void NetworkScreens::NewNetworkScreen(Pane* parent)
{
    auto* screen = new NetworkOwnedPane<PicturePane>(*this);
    screen->Init(parent, -1, -1, kPictureNetworkScreen);
    ForgetNetworkScreen();
    networkScreen_ = screen;
}

// Needs networkScreen_ to be set, as the text becomes its child. The text is returned so that a
// caller can still change its alignment.
StaticText* NetworkScreens::AddText(int32_t x, int32_t y, int32_t width, int32_t stringId, bool centred)
{
    auto* text = new StaticText;
    text->InitFromResource(networkScreen_, x, y, width, stringId);
    text->SetFillBackground(false);
    if (centred)
        text->SetAlignment(0);
    return text;
}

// Only the address screen's OK button carries the join command, so the waiting screens get no
// default button.
void NetworkScreens::AddButton(int32_t x, int32_t y, int32_t command, int32_t pictureNumber)
{
    auto* button = new StripButton;
    button->Init(networkScreen_, x, y, command, pictureNumber, kDialogStripKind);
    if (command == kCommandJoinNetworkGame)
        button->MakeDefault();
}

// --- The joining player

void NetworkScreens::ShowAddressScreen()
{
    PicturePane* picture = owner_.MainPicture();
    if (picture == nullptr)
        return;
    // The old contents must go before the new screen is hung in the same picture, or the new
    // screen would be deleted with them. An earlier network screen among them reports itself
    // through PaneGone.
    picture->DeleteChildren();
    owner_.GetHelpLine()->ShowText(0);
    NewNetworkScreen(picture);
    // The label runs a little wider than its place: it ends before the
    // first field rather than under it.
    AddText(kAddressLabelX, kAddressY, kAddressLabelWidth, kStringOpponentAddress, false)->SetAlignment(1);
    const GameOptions& options = owner_.Controller().options;
    AddressBox* previous = nullptr;
    for (int32_t i = 0; i < kAddressFields; ++i) {
        auto* field = new AddressBox;
        field->Init(networkScreen_, kAddressFieldX[i], kAddressY, kAddressFieldColumns, 1, true, true);
        // Boxes are made from left to right, so each is linked once its successor exists. The last
        // keeps a null link, which ends the chain.
        if (previous != nullptr)
            previous->SetNext(field);
        previous = field;
        // Address bytes run to 255: the option byte is read without its sign.
        PString15 number;
        // For example, a byte held as -64 is shown as 192.
        number.AppendNumber(static_cast<uint8_t>(options[kOptionOpponentAddress + i]));
        field->AppendText(number);
        addressFields_[i] = field;
    }
    PString15 dot(std::string_view("."));
    for (int32_t x : kDotX) {
        auto* text = new StaticText;
        text->Init(networkScreen_, x, kDotY, kDotWidth, &dot);
        text->SetFillBackground(false);
    }
    AddButton(kAddressOkX, kAddressButtonsY, kCommandJoinNetworkGame, kPictureOk);
    AddButton(kAddressCancelX, kAddressButtonsY, kCommandCancelNetwork, kPictureCancel);
}

// Reads all four boxes, leftmost first, before calling the controller. If any box is missing, as
// when the address screen is not up, no join is started.
void NetworkScreens::JoinFromAddressScreen()
{
    int32_t address[kAddressFields];
    for (int32_t i = 0; i < kAddressFields; ++i) {
        if (addressFields_[i] == nullptr)
            return;
        PString15 text;
        addressFields_[i]->GetText(text);
        address[i] = text.ToInt();
    }
    owner_.Controller().JoinNetworkGame(address);
}

// The address screen gives way to the waiting texts; the way back stays.
void NetworkScreens::ShowJoinWaitingScreen()
{
    if (networkScreen_ == nullptr) {
        NewNetworkScreen(owner_.MainPicture());
    } else {
        // The picture itself is reused and only its children go. The local copy is needed because
        // forgetting the boxes also clears networkScreen_.
        PicturePane* screen = networkScreen_;
        screen->DeleteChildren();
        ForgetNetworkScreen();
        networkScreen_ = screen;
    }
    AddText(kJoinTextX, kJoinTextY, kJoinTextWidth, kStringReceivingGame, true);
    AddText(kJoinTextX, kJoinTextY + kJoinLineStep, kJoinTextWidth, kStringMayTakeTime, true);
    AddButton(kJoinCancelX, kJoinCancelY, kCommandCancelNetwork, kPictureCancel);
}

// The front end is given up here, so the screen gets a root pane of its own instead of hanging in
// the main picture. DeleteNetworkScreen later removes both through that root.
void NetworkScreens::ShowNextBattleWaitingScreen()
{
    owner_.ForgetFrontEnd();
    gApplication->BlankScreen(true);
    auto* root = new NetworkOwnedPane<Pane>(*this);
    root->Init(nullptr, 0, 0, 0, 0);
    waitingRoot_ = root;
    NewNetworkScreen(root);
    AddText(kJoinTextX, kJoinTextY, kJoinTextWidth, kStringNextBattle, true);
    AddText(kJoinTextX, kJoinTextY + kJoinLineStep, kJoinTextWidth, kStringNextBattleElsewhere, true);
    AddButton(kJoinCancelX, kJoinCancelY, kCommandCancelNetwork, kPictureCancel);
}

void NetworkScreens::DeleteNetworkScreen()
{
    // The root takes the screen inside it along, so only one of the two is deleted.
    Pane* pane = waitingRoot_ != nullptr ? waitingRoot_ : networkScreen_;
    // The pointers are cleared before the deletion, so the reports from the destructors find no
    // match and change nothing.
    waitingRoot_ = nullptr;
    ForgetNetworkScreen();
    if (pane != nullptr)
        gApplication->DeletePane(pane);
}

// --- The host

void NetworkScreens::ShowHostWaitingScreen()
{
    // This screen has no parent pane and sets no waitingRoot_, so DeleteNetworkScreen deletes the
    // picture itself.
    gApplication->BlankScreen(true);
    NewNetworkScreen(nullptr);
    const GameController& controller = owner_.Controller();
    int32_t count = controller.localAddressCount;
    PString255 heading;
    heading.LoadResourceString(kStringWaiting);
    // The plural text is used from two addresses up; none or one takes the singular.
    heading.AppendResourceString(count > 1 ? kStringAddresses : kStringOneAddress);
    auto* text = new StaticText;
    text->Init(networkScreen_, kWaitingTextX, kWaitingTextY, networkScreen_->Width() - kWaitingTextX, &heading);
    text->SetFillBackground(false);
    // The count is also held to the array's size, so a larger count cannot read past its end.
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(std::size(controller.localAddresses)); ++i) {
        std::array<uint8_t, 4> parts = UnpackAddress(controller.localAddresses[i]);
        PString31 address;
        for (size_t k = 0; k < parts.size(); ++k) {
            if (k > 0)
                address.AppendChar('.');
            address.AppendNumber(parts[k]);
        }
        auto* line = new StaticText;
        line->Init(networkScreen_, kLocalAddressX, kLocalAddressY + kLineStep * i, kLocalAddressWidth, &address);
        line->SetFillBackground(false);
    }
    // Unlike the joining player's Cancel, this one sends the command to abandon to the menu.
    AddButton(kHostCancelX, kHostCancelY, kCommandAbandonToMenu, kPictureCancel);
}

// The first line stands at 126, the second at 142. AddWaitingScreenText shares the count, so both
// kinds of line stack in the order they are added. Without a screen the line is dropped and not
// counted.
void NetworkScreens::AddWaitingScreenLine(int32_t stringId)
{
    if (networkScreen_ == nullptr)
        return;
    AddText(kWaitingTextX, kFurtherLinesY + kLineStep * waitingLines_, networkScreen_->Width() - kWaitingTextX,
            stringId, false);
    ++waitingLines_;
}

void NetworkScreens::AddWaitingScreenText(const PString& text)
{
    if (networkScreen_ == nullptr)
        return;
    // AddText takes only resource strings, so a ready-made text is built here, with the same place
    // and width as the resource lines.
    auto* line = new StaticText;
    line->Init(networkScreen_, kWaitingTextX, kFurtherLinesY + kLineStep * waitingLines_,
               networkScreen_->Width() - kWaitingTextX, &text);
    line->SetFillBackground(false);
    ++waitingLines_;
}

// --- The transfer panel

void NetworkScreens::OpenTransferPanel()
{
    // An open panel is closed first, so that its pointer is not overwritten while it still exists.
    CloseTransferPanel();
    auto* panel = new NetworkOwnedPane<TransferPanel>(*this);
    panel->Init(owner_.Controller());
    transferPanel_ = panel;
}

void NetworkScreens::DrawTransferPanel()
{
    if (transferPanel_ != nullptr)
        transferPanel_->Invalidate();
}

// As in DeleteNetworkScreen, the pointer is cleared before the deletion. With no panel open the
// call does nothing, which OpenTransferPanel relies on.
void NetworkScreens::CloseTransferPanel()
{
    Pane* panel = transferPanel_;
    transferPanel_ = nullptr;
    if (panel != nullptr)
        gApplication->DeletePane(panel);
}
