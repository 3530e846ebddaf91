// The two-player session over TCP/IP: the GameController's message handler,
// its idle step and the calls the battle makes. Both machines keep one
// battle: the host sends the whole game, the orders of each turn cross as
// turn files, the machine that won the tie-break computes the action phase
// and sends the result with its events, and both play it back.
#include "game/net_protocol.h"

#include <algorithm>

#include "battle/battle.h"
#include "battle/operation.h"
#include "controller/game_controller.h"
#include "foundation/clock.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "game/orders_timer.h"
#include "media/sound_manager.h"
#include "net/net_session.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "shell/application.h"

namespace {

constexpr int32_t kNarrowScreenWidth = 900;

// The chat's font: the smaller one on a screen at most 900 pixels wide.
int32_t ChatFont()
{
    return gApplication != nullptr && gApplication->ScreenWidth() <= kNarrowScreenWidth ? 1 : 0;
}

constexpr int32_t kStringWaiting = 1680;
constexpr int32_t kStringConnected = 1681;
constexpr int32_t kStringRadioHint = 1692;
constexpr int32_t kStringPeerWaitBefore = 1721;
constexpr int32_t kStringPeerWaitAfter = 1722;

constexpr int32_t kSoundOrdersArrived = 128;
constexpr int32_t kSoundKindOrdersArrived = 25;
constexpr int32_t kSoundChat = 190;
constexpr int32_t kSoundKindChat = 5;

constexpr uint8_t kKeyBriefing = 'B';
constexpr int32_t kSceneDrawn = 2;

constexpr int32_t kMaxLocalAddresses = 3;
constexpr uint8_t kKeyEscape = 27;
// Keeps the drawing during a wait to at most 25 frames a second.
constexpr uint32_t kWaitFrameMs = 40;
// A file's pieces refused this long are no longer the credit's usual
// round trip.
constexpr uint32_t kStarvedNoticeMs = 5000;
// More addresses than any machine has: the list is read to its end so that
// the next waiting screen starts from the first again.
constexpr int kAddressQueries = 64;

// Takes the most significant byte first, whatever the machine's own order: the bytes 0, 0, 1, 44
// give 300. It reads four bytes unchecked, so the callers test the size first.
int32_t ReadBig32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// The shifts work on the unsigned value, so negative numbers cross unchanged: -2 goes out as FF FF
// FF FE and ReadBig32 returns -2.
void WriteBig32(uint8_t* p, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Which of a turn's files a machine writes, or expects from its peer, in
// the state.
TurnFileKind KindWritten(int32_t state)
{
    if (state == kNetStateSendingResult)
        return kTurnFileResult;
    return state == kNetStateSendingMerged ? kTurnFileMerged : kTurnFileOrders;
}

// The result is expected in kNetStatePlayback because FinishResultFile moves to that state before
// it merges the file.
TurnFileKind KindExpected(int32_t state)
{
    if (state == kNetStatePlayback)
        return kTurnFileResult;
    return state == kNetStateReceivingMerged ? kTurnFileMerged : kTurnFileOrders;
}

// The whole game and the merged turn travel under the same tags. The receiver tells them apart by
// its own state: kNetStateJoining loads a game, kNetStateReceivingMerged merges a turn.
bool SendsSetupPieces(int32_t state)
{
    return state == kNetStateSendingGame || state == kNetStateSendingMerged;
}

// Must agree with EndTag for each sending state, or the receiver would collect pieces under one
// tag and never see their end.
uint8_t PieceTag(int32_t state)
{
    if (state == kNetStateSendingResult)
        return kNetMsgResultData;
    return SendsSetupPieces(state) ? kNetMsgSetupData : kNetMsgOrdersData;
}

uint8_t EndTag(int32_t state)
{
    if (state == kNetStateSendingResult)
        return kNetMsgResultEnd;
    return SendsSetupPieces(state) ? kNetMsgSetupEnd : kNetMsgOrdersEnd;
}

}  // namespace

// --- Set-up

void GameController::UseNetSession(NetSession* session)
{
    // Null selects the program's own session, so net_ can be used without a test afterwards.
    net_ = session != nullptr ? session : &gNetSession;
}

// Brings the session's state, files, requests and clock back to the start. The link itself is not
// closed here.
void GameController::ResetSession()
{
    sessionState = kNetStateIdle;
    DeleteAndNull(incomingFile);
    DeleteAndNull(outgoingFile);
    bytesToSend = 0;
    chunkLength = 0;
    endTagQueued_ = false;
    opponentGameOver = false;
    opponentQuit = false;
    battleAutoSaved = false;
    nextBattleRequested = false;
    opponentDeploys = false;
    chatLog.Clear();
    CloseTransferPanel();
    timerStart = 0;
    timerPaused = false;
    opponentLimitRequest = false;
    ownLimitRequest = false;
    localAddressCount = 0;
    peerTurns.Reset();
}

// Opens the link as host and shows the waiting screen; SessionStep takes over once a peer is
// connected. Unlike JoinNetworkGame this leaves sessionState, linkType and isHost alone, so they
// must already be right for Idle to carry the session on.
bool GameController::HostNetworkGame()
{
    bool opened = net_->Open(
        true, 0, port, [this](const uint8_t* payload, uint32_t length) { HandleGameMessage(payload, length); },
        [this](bool closedByPeer) { LinkLost(closedByPeer); });
    if (!opened) {
        ShowMessageBox(kMessageBoxCannotHost);
        return false;
    }
    net_->SetWaitStep([this] { return WaitForPeerStep(); });
    peerTurns.Reset();
    localAddressCount = 0;
    for (int i = 0; i < kAddressQueries; ++i) {
        uint32_t address = net_->NextLocalAddress();
        // Zero ends the list of addresses.
        if (address == 0)
            break;
        if (localAddressCount < kMaxLocalAddresses)
            localAddresses[localAddressCount++] = address;
    }
    if (screens_ != nullptr)
        screens_->ShowHostWaitingScreen();
    return true;
}

bool GameController::JoinNetworkGame(const int32_t address[4])
{
    // Each part keeps its low byte in a signed option: 192 is stored as -64, and masking with 0xFF
    // gives 192 again.
    for (int i = 0; i < 4; ++i)
        options[kOptionOpponentAddress + i] = static_cast<int8_t>(address[i] & 0xFF);
    opponentAddress = PackAddress(address[0], address[1], address[2], address[3]);
    bool opened = net_->Open(
        false, opponentAddress, port,
        [this](const uint8_t* payload, uint32_t length) { HandleGameMessage(payload, length); },
        [this](bool closedByPeer) { LinkLost(closedByPeer); });
    if (!opened) {
        ShowMessageBox(kMessageBoxCannotJoin);
        return false;
    }
    net_->SetWaitStep([this] { return WaitForPeerStep(); });
    if (screens_ != nullptr)
        screens_->ShowJoinWaitingScreen();
    isHost = false;
    peerTurns.Reset();
    sessionState = kNetStateJoining;
    linkType = kLinkNetwork;
    DeleteAndNull(incomingFile);
    // Opened ahead of the first piece; if that fails, AppendToIncoming tries again when a piece
    // arrives.
    incomingFile = files_.OpenTempFile(false);
    return true;
}

// While a message waits for the peer's credit the window stays drawn and
// Escape gives up at once, as the end of the wait would. One message a step,
// as the run loop takes them; the others are dropped, as during any
// computation.
bool GameController::WaitForPeerStep()
{
    if (platform::gBackend != nullptr) {
        // The sound streams' notifications stay for the run loop.
        const platform::Input input = platform::gBackend->TakeInput(true);
        const platform::Message& message = input.message;
        if (input.kind == platform::InputKind::kMessage &&
            ((message.kind == platform::MessageKind::kCharacter && message.code == kKeyEscape) ||
             message.kind == platform::MessageKind::kCloseRequest))
            return false;
    }
    // A peer that takes nothing more is said so at once, with the time it
    // is given, rather than the game falling silent.
    if (net_->WaitsBegun() != noticedWait_) {
        // The number of waits begun tells a new wait from the one already announced, so the notice
        // is given once a wait and not on every step.
        noticedWait_ = net_->WaitsBegun();
        // Rounded up, so that the last part of a second still counts: 4001 ms shows as 5 and 1 ms
        // as 1.
        ShowPeerWait((net_->WaitMsLeft() + 999) / 1000);
    }
    uint32_t now = TickCount();
    if (gApplication != nullptr && now - lastWaitFrame_ >= kWaitFrameMs) {
        lastWaitFrame_ = now;
        // Where DrawFrame returns false the backend presents by itself, so that the window still
        // gets a frame in this step.
        if (!gApplication->DrawFrame() && platform::gBackend != nullptr && platform::gBackend->HasDisplay())
            platform::gBackend->Present();
    }
    return true;
}

void GameController::ShowPeerWait(uint32_t seconds)
{
    PString255 text;
    text.LoadResourceString(kStringPeerWaitBefore);
    text.AppendNumber(static_cast<int32_t>(seconds));
    text.AppendResourceString(kStringPeerWaitAfter);
    AddChatText(text, ChatLog::kSystemSide);
}

// --- Messages

void GameController::SendMessage(uint8_t tag, int seconds)
{
    net_->SendRetry(&tag, 1, seconds);
}

// Sends five bytes, the tag and then the value as ReadBig32 takes it apart on the other side.
void GameController::SendNumber(uint8_t tag, int32_t value)
{
    uint8_t message[5] = {tag};
    WriteBig32(message + 1, value);
    net_->SendRetry(message, sizeof message, kNetLongestWait);
}

// Splits a message into its tag and body. Messages that mean the same in any state are dealt with
// here; those that belong to a step of the exchange go on to HandleStateMessage.
void GameController::HandleGameMessage(const uint8_t* payload, uint32_t length)
{
    if (payload == nullptr || length == 0)
        return;
    uint8_t tag = payload[0];
    const uint8_t* body = payload + 1;
    uint32_t size = length - 1;
    switch (tag) {
    case kNetMsgChat: {
        if (gBattle == nullptr || !gBattle->HasBattleView())
            return;
        // The text ends at its zero or, if the peer sent none, at the end of the body, so the
        // search stays inside the payload.
        const uint8_t* end = std::find(body, body + size, uint8_t(0));
        PString255 text;
        text.AssignView(std::string_view(reinterpret_cast<const char*>(body), static_cast<size_t>(end - body)));
        AddChatText(text, 1 - localSide);
        if (gBattle->IsBattleViewVisible())
            PlaySessionSound(kSoundChat, kSoundKindChat);
        return;
    }
    case kNetMsgFinalResults:
        opponentGameOver = true;
        return;
    case kNetMsgQuit:
        opponentQuit = true;
        return;
    case kNetMsgTimeLimitRequest: {
        opponentLimitRequest = true;
        // Built before AgreeNoTimeLimit clears ownLimitRequest. If this side has already asked,
        // the answer is 1 and the peer switches its clock off on receiving it, while this side
        // does so below.
        uint8_t answer[2] = {kNetMsgTimeLimitAnswer, uint8_t(ownLimitRequest ? 1 : 0)};
        net_->SendRetry(answer, sizeof answer, kNetLongestWait);
        if (ownLimitRequest)
            AgreeNoTimeLimit();
        return;
    }
    case kNetMsgNextBattle:
        // Remembered rather than acted on, since the joiner may ask before the host has reached
        // kNetStateAwaitNextBattle; SessionStep looks at it there.
        nextBattleRequested = true;
        return;
    case kNetMsgTimeLimitAnswer:
        if (size < 1)
            return;
        // Also takes the withdrawal that ToggleTimeLimitRequest sends, which is this same message
        // with a 0.
        opponentLimitRequest = body[0] != 0;
        if (ownLimitRequest && opponentLimitRequest)
            AgreeNoTimeLimit();
        return;
    case kNetMsgBytesReceived:
        if (size < 4 || !transferPanelOpen)
            return;
        transfer.progress = ReadBig32(body);
        // The clock starts over with each report, so the time the transfer takes does not count
        // against the limit.
        timerStart = TickCount();
        if (screens_ != nullptr)
            screens_->DrawTransferPanel();
        return;
    default:
        HandleStateMessage(tag, body, size);
        return;
    }
}

// What each state does with a message; a message the state does not expect
// is dropped. Some entries move on and handle the same message again.
void GameController::HandleStateMessage(uint8_t tag, const uint8_t* body, uint32_t size)
{
    // The first piece of a file both changes the state and is stored. Orders data in
    // kNetStateOrders, for example, moves to kNetStateOrdersArriving and goes round once more to
    // be appended. The states reached by a continue return without another, so there are at most
    // two rounds.
    for (;;) {
        switch (sessionState) {
        case kNetStateVersionSent:
            // Only the peer that was asked answers.
            if (!VersionPeerHeld())
                return;
            if (tag == kNetMsgVersionOk) {
                net_->EndHandshake();
                // Set before WriteTurnFile, which on failure ends the session; set afterwards it
                // would overwrite kNetStateEnded. SendFilePieces also picks its tags from this
                // state.
                sessionState = kNetStateSendingGame;
                WriteTurnFile(true);
            } else if (tag == kNetMsgVersionBad) {
                net_->EndHandshake();
                ShowMessageBox(kMessageBoxOtherVersion);
            }
            return;

        case kNetStateAwaitJoiner:
            if (tag == kNetMsgBattleScreen) {
                sessionState = kNetStateOrders;
                if (gBattle != nullptr)
                    gBattle->ShowOrdersControls();
                ShowRadioHint();
                timerStart = FirstPhaseTimerStart(orderTimeLimit, TickCount());
            }
            return;

        case kNetStateJoining:
            if (tag == kNetMsgVersion) {
                if (size < 4)
                    return;
                bool same = ReadBig32(body) == ProgramVersion();
                SendMessage(same ? kNetMsgVersionOk : kNetMsgVersionBad, kNetLongestWait);
                if (!same)
                    ShowMessageBox(kMessageBoxOtherVersion);
            } else if (tag == kNetMsgSetupData) {
                AppendToIncoming(body, size);
            } else if (tag == kNetMsgSetupEnd) {
                if (!UnpackIncoming())
                    return;
                FileStream* game = incomingFile;
                // Taken out of the member first, so that a session reset during the load could not
                // delete the file being read.
                incomingFile = nullptr;
                bool loaded = StartChosenGame(*game);
                delete game;
                if (!loaded)
                    return;
                title = scenarioName;
                sessionState = kNetStateOrders;
            }
            return;

        case kNetStateOrders:
            if (tag != kNetMsgOrdersData)
                return;
            sessionState = kNetStateOrdersArriving;
            continue;

        case kNetStateSendingOrders:
        case kNetStateOrdersSent:
            // Both gave GO at once: the host's orders go first, and the
            // joiner's file, whole or not, is forgotten by both.
            if (tag == kNetMsgOrdersData && !isHost) {
                // In kNetStateOrdersSent the file has already gone and there is nothing to drop.
                // The host ignores the joiner's pieces in both states and waits for the merged
                // file, which the joiner writes once the host's orders are in.
                if (sessionState == kNetStateSendingOrders) {
                    DeleteAndNull(outgoingFile);
                    bytesToSend = 0;
                    chunkLength = 0;
                }
                sessionState = kNetStateGoReceiving;
                continue;
            }
            if (tag == kNetMsgSetupData && sessionState == kNetStateOrdersSent) {
                // The peer gave GO after taking these orders, so its file holds both sides' and
                // comes under the set-up tag.
                sessionState = kNetStateReceivingMerged;
                continue;
            }
            return;

        case kNetStateReceivingMerged:
            if (tag == kNetMsgSetupData) {
                AppendToIncoming(body, size);
            } else if (tag == kNetMsgSetupEnd) {
                if (!UnpackIncoming() || !MergeReceivedBattle(true, false))
                    return;
                if (opponentDeploys)
                    EnterPurchasedBattle();
                ResolveTurnExchange();
            }
            return;

        case kNetStateOrdersArriving:
        case kNetStateGoReceiving:
            if (tag == kNetMsgOrdersData) {
                AppendToIncoming(body, size);
            } else if (tag == kNetMsgOrdersEnd) {
                PlaySessionSound(kSoundOrdersArrived, kSoundKindOrdersArrived);
                bool goGiven = sessionState == kNetStateGoReceiving;
                // Moved on before the merge, so that a failed merge can leave kNetStateEnded
                // behind. KindExpected still asks for an orders file in both of these states.
                sessionState = goGiven ? kNetStateSendingMerged : kNetStateOrdersReceived;
                if (!UnpackIncoming())
                    return;
                // If GO was given here already, a surrendered opponent must not cause a second
                // one. The state is tested again below because a refused file has ended the
                // session by then.
                TakeOpponentOrders(!goGiven);
                // The own file now holds both sides' orders.
                if (goGiven && sessionState == kNetStateSendingMerged)
                    WriteTurnFile(false);
            }
            return;

        case kNetStateAwaitResult:
            if (tag == kNetMsgFileSize) {
                if (size >= 4)
                    OpenTransferPanel(ReadBig32(body));
                return;
            }
            if (tag != kNetMsgResultData)
                return;
            sessionState = kNetStateReceivingResult;
            continue;

        case kNetStateResultSent:
            if (tag == kNetMsgResultReceived) {
                // The machine that computed the result holds its own playback back until the peer
                // has the whole file.
                sessionState = kNetStatePlayback;
                PlaySessionSound(kSoundOrdersArrived, kSoundKindOrdersArrived);
                if (gBattle != nullptr) {
                    gBattle->ShowPlaybackControls();
                    gBattle->HandleCommand(kBattleCommandPlay);
                }
                CloseTransferPanel();
            }
            return;

        case kNetStateReceivingResult:
            if (tag == kNetMsgResultData) {
                // False means the session was abandoned and the link closed, so nothing may be
                // counted or reported any more.
                if (!AppendToIncoming(body, size))
                    return;
                transfer.CountReceived(size);
                SendNumber(kNetMsgBytesReceived, transfer.progress);
                if (transferPanelOpen && screens_ != nullptr)
                    screens_->DrawTransferPanel();
            } else if (tag == kNetMsgResultEnd) {
                FinishResultFile();
            }
            return;

        case kNetStatePlayback:
            if (tag != kNetMsgOrdersData)
                return;
            // The opponent may finish its playback sooner and send its next orders while this one
            // still runs. They are collected now and wait for NetworkPlaybackEnded.
            sessionState = kNetStatePlaybackOrdersArriving;
            continue;

        case kNetStatePlaybackOrdersArriving:
            if (tag == kNetMsgOrdersData) {
                AppendToIncoming(body, size);
            } else if (tag == kNetMsgOrdersEnd && UnpackIncoming()) {
                // Merged when the playback ends.
                sessionState = kNetStatePlaybackOrdersReceived;
            }
            return;

        default:
            return;
        }
    }
}

// --- Files in transit

bool GameController::AppendToIncoming(const uint8_t* body, uint32_t size)
{
    // An empty piece counts as stored and opens no file.
    if (size == 0)
        return true;
    if (incomingFile == nullptr) {
        incomingFile = files_.OpenTempFile(false);
        if (incomingFile == nullptr) {
            AbandonSession();
            return false;
        }
    }
    // No game is larger than a packed file can be; a peer that sends more
    // is not playing this game.
    if (incomingFile->Position() + int64_t(size) > FileStream::kMaxCodedFileSize) {
        AbandonSession();
        return false;
    }
    incomingFile->WriteBytes(body, size);
    if (incomingFile->Failed()) {
        AbandonSession();
        return false;
    }
    return true;
}

// Files travel packed.
bool GameController::UnpackIncoming()
{
    // An end tag with no piece before it finds no file here and ends the session just as a damaged
    // file does.
    if (incomingFile == nullptr || !incomingFile->UnpackNow() || incomingFile->Failed()) {
        AbandonSession();
        return false;
    }
    return true;
}

// A file that is not the peer's, or not of this turn, is refused before
// the battle reads any of it.
bool GameController::TakesPeerTurn()
{
    // Needs both incomingFile and gBattle; MergeReceivedBattle tests them before it calls this.
    TurnFileHead head;
    TurnStamp stamp;
    // The result file is merged as its playback starts.
    const bool result = sessionState == kNetStatePlayback;
    return ReadTurnStamp(*incomingFile, stamp) &&
           peerTurns.ExpectedFromPeer(stamp, localSide, KindExpected(sessionState)) &&
           ReadTurnFileHead(*incomingFile, head) &&
           peerTurns.Accepts(head, isHost, gBattle->IsInSetupPhase(), result, turnSeed);
}

bool GameController::MergeReceivedBattle(bool bothSides, bool ownFile)
{
    // The tests stop at the first failure, so the battle sees a peer's file after its stamp and
    // head have passed. The stamp lies at the end, so the battle is given the size without it, and
    // the size test keeps that from going negative. A file written here carries this side's own
    // stamp and skips the peer check.
    bool merged = incomingFile != nullptr && gBattle != nullptr && incomingFile->Size() >= kTurnStampSize &&
                  (ownFile || TakesPeerTurn()) &&
                  gBattle->MergeReceivedBattle(*incomingFile, bothSides, ownFile,
                                               incomingFile->Size() - kTurnStampSize) &&
                  !incomingFile->Failed();
    // Used up whether the merge worked or not; the next piece to arrive opens a new file.
    DeleteAndNull(incomingFile);
    if (!merged) {
        AbandonSession();
        return false;
    }
    return true;
}

void GameController::TakeOpponentOrders(bool goWhenSurrendered)
{
    if (!MergeReceivedBattle(false, false))
        return;
    if (opponentDeploys)
        EnterPurchasedBattle();
    // The sides are 0 and 1, so 1 - localSide is the opponent. When it has surrendered, GO follows
    // at once without waiting for the player.
    if (goWhenSurrendered && gBattle != nullptr && gBattle->EndState(1 - localSide) == kEndStateSurrendered)
        gBattle->HandleCommand(kBattleCommandGo);
}

void GameController::WriteTurnFile(bool wholeGame)
{
    if (gBattle != nullptr && gBattle->HasMap()) {
        // Brings the screen up to date first, since nothing is drawn while the file is written and
        // packed.
        gBattle->MarkViewDirty();
        if (gApplication != nullptr)
            gApplication->DrawFrame();
    }
    // A file still on its way is given up here, and its end tag mark with it.
    DeleteAndNull(outgoingFile);
    endTagQueued_ = false;
    outgoingFile = files_.OpenTempFile(false);
    if (outgoingFile == nullptr) {
        AbandonSession();
        return;
    }
    if (wholeGame) {
        if (gBattle != nullptr)
            gBattle->AssignFixedUnitDesignations();
        // Written for the other side, so that it opens there as its own.
        localSide = 1 - localSide;
        secondHalf = !secondHalf;
        SaveGame(*outgoingFile);
        // Turned back straight after the save, before any test for failure, so that an abandoned
        // session does not keep the sides swapped.
        localSide = 1 - localSide;
        secondHalf = !secondHalf;
        if (gBattle != nullptr)
            gBattle->ClearPurchaseBytes();
    } else {
        if (gBattle != nullptr)
            gBattle->WriteTurnData(*outgoingFile);
        // The byte written next tells the reader whether events follow: 1 in a result file, 0 in
        // orders and merged files.
        bool withEvents = sessionState == kNetStateSendingResult;
        outgoingFile->WriteByte(withEvents ? 1 : 0);
        if (withEvents && gBattle != nullptr)
            gBattle->WriteEvents(*outgoingFile);
        // Written last, where MergeReceivedBattle cuts it off again. The kind comes from the
        // state, so callers must set the state before they call. A whole game gets no stamp, as
        // the joiner loads it instead of merging it.
        WriteTurnStamp(*outgoingFile, peerTurns.Stamp(localSide, KindWritten(sessionState)));
    }
    if (outgoingFile->Failed() || !outgoingFile->PackNow()) {
        AbandonSession();
        return;
    }
    peerTurns.Sent(turnSeed);
    // Taken after packing, because the packed bytes are what crosses the link and what the peer's
    // progress is measured against.
    int64_t size = outgoingFile->Size();
    bytesToSend = size > 0 ? static_cast<int32_t>(size) : 0;
    chunkLength = 0;
}

// The outgoing file in pieces, as many as the link takes in this pass; a
// piece the link refuses waits for the next pass.
void GameController::SendFilePieces()
{
    if (outgoingFile == nullptr || endTagQueued_)
        return;
    while (bytesToSend > 0) {
        // A length other than 0 means that a refused piece still lies in chunkBuffer. It is
        // offered again as it stands, because the file's position has already moved past it.
        if (chunkLength == 0) {
            // The last piece takes what is left: a file of two and a half chunks goes out as two
            // full pieces and a half one.
            int32_t n = std::min(bytesToSend, kNetChunkSize);
            chunkBuffer[0] = PieceTag(sessionState);
            outgoingFile->ReadBytes(chunkBuffer + 1, static_cast<size_t>(n));
            if (outgoingFile->Failed()) {
                AbandonSession();
                return;
            }
            chunkLength = n;
        }
        // One more than the piece, for the tag in front. Any result but 0 means the link did not
        // take it, and the counts stay as they are for the next pass.
        if (net_->Send(chunkBuffer, static_cast<uint32_t>(chunkLength) + 1) != 0)
            return;
        bytesToSend -= chunkLength;
        chunkLength = 0;
    }
    // If the end tag is refused, bytesToSend is already 0, so the next pass skips the loop and
    // comes straight here.
    uint8_t end = EndTag(sessionState);
    if (net_->Send(&end, 1) != 0)
        return;
    // For the other files a null outgoingFile tells SessionStep that everything has gone. The
    // merged file is still needed by MergeOwnMergedFile, so a flag marks its end and keeps it from
    // being sent twice.
    if (sessionState == kNetStateSendingMerged)
        endTagQueued_ = true;
    else
        DeleteAndNull(outgoingFile);
}

// The merged turn file has gone: this machine takes what it sent, so that
// both hold the same.
void GameController::MergeOwnMergedFile()
{
    endTagQueued_ = false;
    // The sent file takes the place of a received one and goes through the same unpacking and
    // merging as on the peer's machine.
    DeleteAndNull(incomingFile);
    incomingFile = outgoingFile;
    outgoingFile = nullptr;
    if (!UnpackIncoming() || !MergeReceivedBattle(true, true))
        return;
    ResolveTurnExchange();
}

void GameController::StartResultFile()
{
    // Comes first because WriteTurnFile adds the events and picks the result stamp by this state.
    sessionState = kNetStateSendingResult;
    WriteTurnFile(false);
    // No file means that WriteTurnFile failed and has already ended the session.
    if (outgoingFile == nullptr)
        return;
    // After the file is written, whose stamp must still be that of the turn just played.
    // FinishResultFile likewise ends the turn after its merge.
    peerTurns.EndTurn();
    // Must reach the peer ahead of the pieces, which leave in a later SendFilePieces. The first
    // piece moves the peer to kNetStateReceivingResult, where a file size is ignored and no panel
    // would open.
    SendNumber(kNetMsgFileSize, bytesToSend);
    OpenTransferPanel(bytesToSend);
}

void GameController::FinishResultFile()
{
    // Sent before the unpacking and merging, so that the peer's playback need not wait for that
    // work.
    SendMessage(kNetMsgResultReceived, kNetLongestWait);
    if (transferPanelOpen) {
        if (screens_ != nullptr)
            screens_->DrawTransferPanel();
        if (gApplication != nullptr)
            gApplication->DrawFrame();
    }
    CloseTransferPanel();
    // Set before the merge, since TakesPeerTurn takes this state to mean a result file and would
    // otherwise expect orders.
    sessionState = kNetStatePlayback;
    if (!UnpackIncoming() || !MergeReceivedBattle(true, false))
        return;
    peerTurns.EndTurn();
    if (gBattle != nullptr)
        gBattle->RunActionPhase(false, false);
    timerStart = TickCount();
    if (gBattle != nullptr)
        gBattle->HandleCommand(kBattleCommandPlay);
}

// A file from the peer that cannot be used, or one this machine cannot
// write: the game cannot go on in step, so it ends as a lost link does.
void GameController::AbandonSession()
{
    DeleteAndNull(incomingFile);
    DeleteAndNull(outgoingFile);
    bytesToSend = 0;
    chunkLength = 0;
    endTagQueued_ = false;
    CloseTransferPanel();
    // In place before the link closes and the box opens, so that a message handled from here on
    // falls to the default case of HandleStateMessage and is dropped.
    sessionState = kNetStateEnded;
    timerStart = 0;
    net_->Close();
    ShowLossBox(kMessageBoxLinkLost);
}

// The boxes that report the loss tell the player to go on from the
// autosave, so a battle that has none yet (its set-up turn, its first
// orders) gets it now rather than losing the deployment. A joiner still
// waiting for the game has nothing to save.
bool GameController::SaveBeforeLoss()
{
    if (gBattle == nullptr)
        return false;
    // NetworkAutoSave sets battleAutoSaved, so a second loss report does not save again.
    if (!battleAutoSaved)
        NetworkAutoSave(IsWaitingForOpponent());
    return true;
}

void GameController::ShowLossBox(int32_t kind)
{
    if (SaveBeforeLoss()) {
        ShowMessageBox(kind);
        return;
    }
    // Keeps the kind's distance from kMessageBoxLinkLost: the first loss box becomes
    // kMessageBoxLinkLostNoSave, the one after it the next. The two groups of constants must
    // therefore stay in the same order.
    ShowMessageBox(kind - kMessageBoxLinkLost + kMessageBoxLinkLostNoSave);
}

void GameController::OpenTransferPanel(int32_t size)
{
    // Closes a panel that is still open, so that the screens start the new one afresh.
    CloseTransferPanel();
    transfer.Start(size);
    transferPanelOpen = true;
    if (screens_ != nullptr)
        screens_->OpenTransferPanel();
}

void GameController::CloseTransferPanel()
{
    if (!transferPanelOpen)
        return;
    transferPanelOpen = false;
    if (screens_ != nullptr)
        screens_->CloseTransferPanel();
}

// --- The idle step

void GameController::Idle()
{
    // Runs for games without a link too, as the briefing and the notices belong to any battle.
    IdleDuties();
    if (linkType != kLinkNetwork)
        return;
    // The pieces go before SessionStep, so that a file finished in this pass moves the state on in
    // the same pass. The clock comes last and acts on the state that results.
    SendFilePieces();
    TellStarvedPeer();
    SessionStep();
    CheckOrdersTimer();
}

// A file that has not moved for a while is said so, with the time the link
// gives the peer before it is given up: the player would otherwise watch a
// screen that never changes.
void GameController::TellStarvedPeer()
{
    const uint32_t left = net_->StarvedMsLeft();
    // Nothing is said while no file is held up, during the first 5000 ms of a hold-up, or when
    // this same hold-up has been announced. The time left counts down from kNetStarvedMs, hence
    // the subtraction.
    if (left == 0 || left > kNetStarvedMs - kStarvedNoticeMs || net_->StarvesBegun() == noticedStarve_)
        return;
    noticedStarve_ = net_->StarvesBegun();
    PString255 text;
    text.LoadResourceString(kStringPeerWaitBefore);
    text.AppendNumber(static_cast<int32_t>((left + 999) / 1000));
    text.AppendResourceString(kStringPeerWaitAfter);
    AddChatText(text, ChatLog::kSystemSide);
    if (screens_ != nullptr)
        screens_->AddWaitingScreenText(text);
}

void GameController::IdleDuties()
{
    if (screens_ != nullptr && screens_->IsMessageBoxOpen())
        return;
    // The box has gone but the mode still names it, so the mode is worked out again from the
    // controls the battle shows.
    if (screenMode == kScreenModeMessageBox)
        screenMode = gBattle != nullptr && gBattle->ArePlaybackControlsVisible() ? kScreenModePlayback : kScreenModeOrders;
    if (gBattle == nullptr || !gBattle->IsBattleViewVisible())
        return;
    if (briefingPending) {
        // Cleared before acting, so that the briefing is not opened again on the next pass. One
        // notice is given a pass; the others keep their flags and follow later.
        briefingPending = false;
        gBattle->HandleKey(kKeyBriefing, true, false);
        gBattle->SetSceneState(kSceneDrawn);
    } else if (reinforcementsArrived) {
        reinforcementsArrived = false;
        ShowMessageBox(kMessageBoxReinforcements);
    } else if ((localSide == 0 || localSide == 1) && gBattle->HandicapFlag(localSide)) {
        gBattle->ClearHandicapFlag(localSide);
        ShowMessageBox(kMessageBoxHandicap);
    }
}

void GameController::SessionStep()
{
    // The peer the version went to did not answer in time and was dropped:
    // the host waits for the next one, which the link may already have taken
    // in the passes since the last look.
    if (sessionState == kNetStateVersionSent &&
        (net_->IsListening() || (net_->IsConnected() && !VersionPeerHeld()))) {
        // Back to idle before the switch below, so that a peer the link already holds is greeted
        // in this same pass.
        sessionState = kNetStateIdle;
        if (screens_ != nullptr)
            screens_->AddWaitingScreenLine(kStringWaiting);
    }
    switch (sessionState) {
    case kNetStateIdle:
        // The host needs a battle before it greets anyone, as the game is sent as soon as the
        // versions agree.
        if (net_->IsConnected() && gBattle != nullptr) {
            sessionState = kNetStateVersionSent;
            // Remembers which peer is asked, by the count of peers taken so far. It is set with
            // the state before the version leaves, so that an answer finds both in place and one
            // from a later peer is ignored.
            versionPeer_ = net_->PeersTaken();
            SendNumber(kNetMsgVersion, ProgramVersion());
            if (screens_ != nullptr)
                screens_->AddWaitingScreenLine(kStringConnected);
        }
        break;
    case kNetStateAwaitNextBattle:
        if (nextBattleRequested) {
            nextBattleRequested = false;
            sessionState = kNetStateSendingGame;
            WriteTurnFile(true);
        }
        break;
    case kNetStateSendingGame:
        // SendFilePieces deletes the file once its end tag is taken, so null means the whole game
        // has gone.
        if (outgoingFile == nullptr) {
            sessionState = kNetStateAwaitJoiner;
            if (gBattle != nullptr) {
                gBattle->OpenBattleScreen(true, true);
                gBattle->CheckBattleEnd(true);
            }
        }
        break;
    case kNetStateSendingOrders:
        if (outgoingFile == nullptr)
            sessionState = kNetStateOrdersSent;
        break;
    case kNetStateSendingMerged:
        if (endTagQueued_)
            MergeOwnMergedFile();
        break;
    case kNetStateSendingResult:
        if (outgoingFile == nullptr)
            sessionState = kNetStateResultSent;
        break;
    default:
        break;
    }
}

bool GameController::VersionPeerHeld() const
{
    return net_->PeersTaken() == versionPeer_;
}

void GameController::CheckOrdersTimer()
{
    // A timerStart of 0 is a stopped clock and an orderTimeLimit of 0 is a game without a limit.
    // An open message box also puts off the end of the time.
    if (gBattle == nullptr || timerStart == 0 || orderTimeLimit == 0 ||
        (screens_ != nullptr && screens_->IsMessageBoxOpen()))
        return;
    if (TurnSecondsLeft() != 0)
        return;
    // In the states not named here a clock that has run out does nothing, so files already
    // crossing are not disturbed.
    if (sessionState == kNetStateOrders || sessionState == kNetStateOrdersReceived) {
        gBattle->SelectUnit(nullptr);
        gBattle->HandleCommand(kBattleCommandGo);
    } else if (sessionState == kNetStatePlayback || sessionState == kNetStatePlaybackOrdersReceived) {
        gBattle->HandleCommand(kBattleCommandEndTurn);
    }
}

// --- Calls from the battle

bool GameController::SendOrders()
{
    // The answer tells the battle whether it may go on now. Without a network link it may; with
    // one, false holds it back until the exchange is settled.
    if (linkType != kLinkNetwork)
        return true;
    switch (sessionState) {
    case kNetStateOrders:
        sessionState = kNetStateSendingOrders;
        WriteTurnFile(false);
        return false;
    case kNetStateOrdersArriving:
        // Written once the opponent's file is in, with both sides' orders.
        sessionState = kNetStateGoReceiving;
        return false;
    // TakeOpponentOrders has already merged the opponent's file into this battle, so what is
    // written now holds both sides' orders.
    case kNetStateOrdersReceived:
        sessionState = kNetStateSendingMerged;
        WriteTurnFile(false);
        return false;
    // The second GO of the turn, given by ResolveTurnExchange. Requests to drop the time limit do
    // not outlast the turn.
    case kNetStateExchangeDone:
        ownLimitRequest = false;
        opponentLimitRequest = false;
        return true;
    default:
        return false;
    }
}

// Both machines come here once they hold the same merged turn, one from MergeOwnMergedFile and the
// other from kNetStateReceivingMerged. The turn then ends in an agreed end, the close of the
// set-up, or an action phase that one of them computes.
void GameController::ResolveTurnExchange()
{
    CloseOverlayScreen();
    if (gBattle == nullptr)
        return;
    if (gBattle->ApplyAgreedEnd()) {
        sessionState = kNetStateEnded;
        return;
    }
    if (gBattle->IsInSetupPhase()) {
        // The set-up ends without an action phase; the battle brings the
        // session back to the orders.
        peerTurns.EndTurn();
        sessionState = kNetStateExchangeDone;
        gBattle->HandleCommand(kBattleCommandGo);
        return;
    }
    // The winner of the tie-break runs the action phase through GO, which SendOrders lets pass in
    // kNetStateExchangeDone, and then sends the result. The other machine waits for it below.
    if (tieBreakWon) {
        sessionState = kNetStateExchangeDone;
        gBattle->HandleCommand(kBattleCommandGo);
        StartResultFile();
        return;
    }
    sessionState = kNetStateAwaitResult;
    // Saved with the orders marked as given, because this machine has nothing left to do in the
    // turn but wait.
    NetworkAutoSave(true);
}

void GameController::NetworkAutoSave(bool ordersGiven)
{
    // Raised just while AutoSave runs, so that the save can record it, and lowered again for the
    // game in progress.
    resumedFromNetAutosave = ordersGiven;
    AutoSave(false);
    resumedFromNetAutosave = false;
    battleAutoSaved = true;
}

void GameController::CloseOverlayScreen()
{
    if (gBattle != nullptr && gBattle->HasMap())
        gBattle->ClearHoveredUnit();
    if (gApplication != nullptr)
        gApplication->ReleaseMouseCapture();
    // Playback and an open message box keep their mode; anything else goes back to the orders.
    if (screenMode != kScreenModePlayback && screenMode != kScreenModeMessageBox)
        screenMode = kScreenModeOrders;
}

void GameController::NetworkBattleScreenOpened()
{
    if (linkType != kLinkNetwork)
        return;
    // The host waits for this in kNetStateAwaitJoiner and starts its clock again when it arrives.
    if (!isHost)
        SendMessage(kNetMsgBattleScreen, kNetLongestWait);
    timerStart = FirstPhaseTimerStart(orderTimeLimit, TickCount());
}

void GameController::NetworkSetupEnded()
{
    if (linkType != kLinkNetwork)
        return;
    sessionState = kNetStateOrders;
    timerStart = LimitOnlyTimerStart(TickCount());
}

void GameController::NetworkPlaybackEnded()
{
    if (linkType != kLinkNetwork)
        return;
    // Saved before the seed changes and before early orders are merged, so that the save holds the
    // battle as the playback left it.
    NetworkAutoSave(false);
    peerTurns.Played(turnSeed);
    // The joiner keeps its present seed here; drawing one is left to the host.
    if (isHost)
        turnSeed = peerTurns.DrawFreshSeed();
    // A clock that AgreeNoTimeLimit has stopped stays at 0.
    if (orderTimeLimit != 0 && timerStart != 0)
        timerStart = TimerStartAfterPlayback(timerStart, TickCount());
    timerPaused = false;
    switch (sessionState) {
    case kNetStatePlaybackOrdersArriving:
        sessionState = kNetStateOrdersArriving;
        break;
    case kNetStatePlaybackOrdersReceived:
        // Leaves the playback states before the merge, since TakesPeerTurn must expect orders
        // here. A failed merge then ends the session without being overwritten.
        sessionState = kNetStateOrdersReceived;
        TakeOpponentOrders(false);
        break;
    case kNetStateEnded:
        // The battle is over: no further orders phase.
        break;
    default:
        sessionState = kNetStateOrders;
        break;
    }
}

void GameController::NetworkResultsShown()
{
    sessionState = kNetStateEnded;
    if (linkType != kLinkNetwork)
        return;
    timerStart = 0;
    timerPaused = true;
    // Sent when no further battle follows. The peer then sets opponentGameOver, and its LinkLost
    // shows no box when this side leaves.
    if (gOperation == nullptr || gOperation->IsOver())
        SendMessage(kNetMsgFinalResults, kNetQuickWait);
}

void GameController::ContinueNetworkOperation()
{
    CloseTransferPanel();
    timerStart = 0;
    timerPaused = false;
    opponentLimitRequest = false;
    ownLimitRequest = false;
    battleAutoSaved = false;
    if (isHost) {
        // The outcome goes into the operation before the battle that holds it is deleted.
        if (gOperation != nullptr)
            gOperation->MergeBattle();
        DeleteAndNull(gBattle);
        if (gApplication != nullptr)
            gApplication->BlankScreen(false);
        // SessionStep sends the new game from this state once the joiner has asked for it, even if
        // the request came earlier.
        sessionState = kNetStateAwaitNextBattle;
        if (gOperation != nullptr)
            gOperation->StartNextBattle();
        return;
    }
    SendMessage(kNetMsgNextBattle, kNetLongestWait);
    DeleteAndNull(gBattle);
    // The joiner keeps neither battle nor operation and goes back to kNetStateJoining, where the
    // host's next file is loaded as a whole game.
    DeleteAndNull(gOperation);
    sessionState = kNetStateJoining;
    DeleteAndNull(incomingFile);
    incomingFile = files_.OpenTempFile(false);
    if (screens_ != nullptr)
        screens_->ShowNextBattleWaitingScreen();
}

void GameController::LinkLost(bool closedByPeer)
{
    // A peer that has shown its final results is expected to go, so the loss is not reported.
    if (opponentGameOver)
        return;
    if (gBattle != nullptr && gBattle->IsReportPaneOpen())
        return;
    if (opponentQuit)
        ShowLossBox(kMessageBoxOpponentQuit);
    else
        ShowLossBox(closedByPeer ? kMessageBoxLinkLost : kMessageBoxLinkTimedOut);
}

// --- Time limit, chat and timer

bool GameController::CanRequestNoTimeLimit() const
{
    // timerPaused counts as well as a running clock; without either there is nothing to switch
    // off.
    return orderTimeLimit != 0 && (timerStart != 0 || timerPaused) && gBattle != nullptr && gBattle->HasBattleView() &&
           (screenMode == kScreenModeOrders || screenMode == kScreenModePlayback) && !gBattle->IsOver();
}

void GameController::ToggleTimeLimitRequest()
{
    if (!CanRequestNoTimeLimit())
        return;
    ownLimitRequest = !ownLimitRequest;
    if (ownLimitRequest) {
        SendMessage(kNetMsgTimeLimitRequest, kNetLongestWait);
    } else {
        uint8_t withdrawal[2] = {kNetMsgTimeLimitAnswer, 0};
        net_->SendRetry(withdrawal, sizeof withdrawal, kNetLongestWait);
    }
}

// Both asked: the timer is off for the rest of this turn.
void GameController::AgreeNoTimeLimit()
{
    // Both requests are spent with the agreement, so that a later one needs both players to ask
    // again.
    ownLimitRequest = false;
    opponentLimitRequest = false;
    timerPaused = false;
    timerStart = 0;
}

void GameController::SendChatText(const PString& text)
{
    if (linkType == kLinkNetwork && net_->IsConnected()) {
        // Room for the tag, 255 characters and the closing zero. The text Hi goes out as 4 bytes:
        // the tag, the two letters and 0.
        uint8_t message[1 + 255 + 1];
        size_t n = static_cast<size_t>(text.Length());
        message[0] = kNetMsgChat;
        std::copy_n(text.CStr(), n, message + 1);
        message[1 + n] = 0;
        net_->SendRetry(message, static_cast<uint32_t>(n + 2), kNetQuickWait);
    }
    // Logged on this side even when there is no link to send it over.
    AddChatText(text, localSide);
}

void GameController::AddChatText(const PString& text, int32_t side)
{
    // Where it is set, chatMeasure_ measures the lines in place of the chat font.
    if (chatMeasure_) {
        chatLog.AddText(text, side, TickCount(), chatMeasure_);
        return;
    }
    chatLog.AddText(text, side, TickCount(), [](const PString& line) { return TextWidth(&line, ChatFont()); });
}

void GameController::ShowRadioHint()
{
    PString255 hint;
    hint.LoadResourceString(kStringRadioHint);
    AddChatText(hint, ChatLog::kSystemSide);
}

int32_t GameController::TurnSecondsLeft() const
{
    // The leading :: calls the free function; the bare name would find this method instead.
    return ::TurnSecondsLeft(orderTimeLimit, timerStart, TickCount());
}

void GameController::PlaySessionSound(int32_t number, int32_t kind)
{
    if (gSoundManager != nullptr)
        gSoundManager->PlaySound(number, kind);
}
