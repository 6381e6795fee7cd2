/*
 * Carries out the requested online actions by polling: each frame Update checks that the home
 * screen is up with a user signed in, then tries what the shared request has not yet marked as
 * done. A friends match needs every invited handle looked up first, so StartMatch launches
 * LookUpFriends and returns until the answers have filled found_. The done flags live in the
 * request, not in the component, so they outlast a single home scene.
 */
#include "AutoOnline.hpp"

#include <chrono>

#include "QuickStart.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/HomeController.hpp"
#include "game/home/NeumorphText.hpp"
#include "game/online/Friends.hpp"
#include "game/text/Translation.hpp"

namespace quartet::app {
namespace {

// Wall time, not game time: under --fast game seconds pass far quicker than the service.
constexpr auto kRetryDelay = std::chrono::seconds(2);

HomeController* OpenHome(engine::Runtime& runtime) {
    engine::Object* canvas = runtime.Find("Canvas");
    return canvas ? canvas->GetComponent<HomeController>() : nullptr;
}

}  // namespace

void AutoOnline::Update() {
    // The home screen must be up with somebody signed in, its room list asked for.
    if (!request || !OpenHome(runtime()) || !GameState::Of(runtime()).authentication.user) return;
    if (!request->play.empty() && !request->started) StartMatch();
    if (request->openChallenge && !request->challengeOpened) OpenChallenge();
    if (request->openFriends && !request->friendsOpened)
        request->friendsOpened = runtime().Tap("FriendsBtn") != nullptr;
}

void AutoOnline::StartMatch() {
    if (request->play == "friends" && found_.size() < request->invite.size()) {
        // One round of lookups runs at a time; after an incomplete round the next waits until
        // retryAt_.
        if (!searching_ && std::chrono::steady_clock::now() >= retryAt_) LookUpFriends();
        return;
    }
    // Set before the attempt, so a refusal is recorded once instead of being tried again every
    // frame.
    request->started = true;
    // The user is a side too: three friends found make a match of four.
    const int players = request->play == "friends" ? int(found_.size()) + 1 : request->players;
    request->refused = !StartFromHome(runtime(), request->play, players, "", found_);
}

void AutoOnline::LookUpFriends() {
    searching_ = true;
    found_.clear();
    answers_ = 0;
    // An answer can arrive after this component is gone, so the callback tests the Ref before
    // touching members.
    engine::Ref<AutoOnline> self = this;
    for (const auto& handle : request->invite)
        game::online::GetUserByHandle(
            GameState::Of(runtime()), handle,
            [self, handle](std::optional<game::online::FoundUser> user) {
                if (!self) return;
                if (user) {
                    engine::Log("--invite: found @" + *user->handle);
                    self->found_.push_back(user->info);
                } else {
                    engine::Log("--invite: nobody has the handle " + handle + " yet; asking again");
                }
                // Every answer in and a friend missing (not signed up yet): ask again later.
                if (++self->answers_ == self->request->invite.size() &&
                    self->found_.size() < self->request->invite.size()) {
                    // With two handles and one found, the second answer ends the round here. With
                    // both found, searching_ stays true and the next Update starts the match.
                    self->searching_ = false;
                    self->retryAt_ = std::chrono::steady_clock::now() + kRetryDelay;
                }
            });
}

void AutoOnline::OpenChallenge() {
    HomeController* home = OpenHome(runtime());
    if (!home->activeGamesParent) return;
    for (auto& child : home->activeGamesParent->children()) {
        auto* card = child->GetComponent<ActiveGameCard>();
        // The label is compared in the current language; without a matching card the flag stays
        // false and the next frame looks again.
        if (!card || !card->roomId || !card->turnText ||
            card->turnText->text != Tr("New Challenge"))
            continue;
        request->challengeOpened = true;
        engine::Log("--open-challenge: opening room " + *card->roomId);
        card->OnClick();
        return;
    }
}

void AddAutoOnline(engine::Runtime& runtime, std::shared_ptr<OnlineRequest> request) {
    runtime.CreateObject("AutoOnline").AddComponent<AutoOnline>().request = std::move(request);
}

}  // namespace quartet::app
