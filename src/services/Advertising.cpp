/*
 * Runs ads from load to close. Advertising fetches from the source and wraps what arrives in a
 * full-screen ad, or lets a BannerView show it directly. A full-screen ad shares one AdShowState
 * with the AdPlayback it gives the presenter: the presenter reports progress, taps and closing,
 * and the state passes them on to the tracker and the owner's handlers. Ads, views and service
 * share one PresenterSlot, so a presenter set later also reaches ads loaded before.
 */
#include "services/Advertising.hpp"

#include <algorithm>
#include <array>

#include "services/AdSource.hpp"
#include "services/LinkOpener.hpp"

namespace services {
namespace {

// A tap on a shown ad: when it links to a web page, the click is tracked and the page opened.
void ClickThroughTo(const std::string& link, AdTracker* tracker, const OpenLink& open) {
    // A link that cannot be opened is not counted as a click either.
    if (!IsOpenableLink(link)) return;
    // Tracked before opening, and also when there is no opener.
    if (tracker) tracker->Track(AdEvent::Click);
    if (open) open(link);
}

}  // namespace

/// The shared state of one full-screen ad between its owner and its playback.
struct AdShowState {
    AdCreative creative;
    std::shared_ptr<AdTracker> tracker;
    // Both handlers stay empty until FullScreenAd::Open sets them.
    std::function<void(AdReward)> onReward;
    std::function<void()> onClosed;
    OpenLink openLink;
    // Also the index of the next entry in kMoments, which is how each moment is tracked at most
    // once.
    int moments = 0;  ///< start and quartiles tracked so far
    bool completed = false;
    bool closed = false;

    void Track(AdEvent event) {
        if (tracker) tracker->Track(event);
    }
};

AdPlayback::AdPlayback(std::shared_ptr<AdShowState> state) : state_(std::move(state)) {}

const AdCreative& AdPlayback::creative() const {
    return state_->creative;
}

// Takes the total time watched, not the step since the last call. Once the ad is closed or
// completed it does nothing, so an ad closed early pays no reward.
void AdPlayback::Progress(double seconds) {
    AdShowState& s = *state_;
    if (s.closed || s.completed) return;
    static constexpr std::array<AdEvent, 4> kMoments{AdEvent::Start, AdEvent::FirstQuartile,
                                                     AdEvent::Midpoint, AdEvent::ThirdQuartile};
    const double duration = std::max(s.creative.duration, 0.0);
    // An ad without a positive duration counts as fully watched at the first call.
    const double share = duration > 0 ? seconds / duration : 1;
    // Moment i is due at a share of 0.25 * i. With a duration of 20 and a first call at 11 seconds
    // the share is 0.55, so Start, FirstQuartile and Midpoint go out in order and ThirdQuartile
    // waits for 15 seconds. A jump ahead therefore skips no moment.
    while (s.moments < int(kMoments.size()) && share >= 0.25 * s.moments)
        s.Track(kMoments[std::size_t(s.moments++)]);
    if (share < 1) return;
    // Set before the callbacks, so a Progress call made from inside one returns early and the
    // reward is not paid twice.
    s.completed = true;
    s.Track(AdEvent::Complete);
    if (s.onReward) s.onReward(s.creative.reward);
}

bool AdPlayback::Completed() const {
    return state_->completed;
}

void AdPlayback::Close() {
    AdShowState& s = *state_;
    if (s.closed) return;
    s.closed = true;
    s.Track(AdEvent::Close);
    // Moved into a local, which keeps the handler alive while it runs.
    if (auto closed = std::move(s.onClosed)) closed();
}

void AdPlayback::ClickThrough() {
    ClickThroughTo(state_->creative.link, state_->tracker.get(), state_->openLink);
}

FullScreenAd::FullScreenAd(LoadedAd loaded, std::shared_ptr<PresenterSlot> presenter)
    : state_(std::make_shared<AdShowState>()), presenter_(std::move(presenter)) {
    // Copied first, because the next statement moves the creative's strings away.
    response_ = {loaded.creative.adSystem, loaded.creative.id, loaded.creative.unit};
    state_->creative = std::move(loaded.creative);
    state_->tracker = std::move(loaded.tracker);
    state_->openLink = presenter_->openLink;
}

bool FullScreenAd::CanShowAd() const {
    return !shown_ && !destroyed_;
}

// A second call, or one after Destroy, returns without calling any handler.
void FullScreenAd::Open(std::function<void(AdReward)> onReward) {
    if (!CanShowAd()) return;
    // Set before the presenter is asked, so an ad that failed to open is used up as well and a new
    // one must be loaded.
    shown_ = true;
    // A failure handler may drop the owner's last reference to this ad.
    const auto keep = shared_from_this();
    // The ad owns the state and the state owns these handlers, so a strong pointer here would be a
    // cycle that never frees the ad. It also means that the owner must keep the ad until it
    // closes: once it is gone, neither reward nor closing is reported.
    std::weak_ptr<FullScreenAd> self = keep;
    state_->onReward = [self, onReward = std::move(onReward)](AdReward reward) {
        if (auto ad = self.lock(); ad && !ad->destroyed_ && onReward) onReward(reward);
    };
    state_->onClosed = [self] {
        if (auto ad = self.lock(); ad && !ad->destroyed_ && ad->OnAdFullScreenContentClosed)
            ad->OnAdFullScreenContentClosed();
    };
    auto presenter = presenter_->presenter.lock();
    if (!presenter || !presenter->ShowFullScreen(std::make_shared<AdPlayback>(state_))) {
        // A presenter that kept the playback can then no longer report a closing after the
        // failure.
        state_->onClosed = nullptr;
        if (OnAdFullScreenContentFailed)
            OnAdFullScreenContentFailed({1, "The ad cannot be opened."});
        return;
    }
    state_->Track(AdEvent::Impression);
}

void FullScreenAd::Destroy() {
    // Only silences the owner's handlers; a playback already open keeps its state and goes on
    // tracking.
    destroyed_ = true;
}

BannerView::BannerView(std::string unit, AdSize size, AdPosition position,
                       std::shared_ptr<AdSource> source, std::shared_ptr<PresenterSlot> presenter)
    : unit_(std::move(unit)),
      size_(size),
      position_(position),
      source_(std::move(source)),
      presenter_(std::move(presenter)) {}

BannerView::~BannerView() {
    Destroy();
}

void BannerView::LoadAd(AdRequest) {
    if (!alive_) return;
    // The view holds the only strong reference to this token, so it expires with Destroy or the
    // destructor.
    std::weak_ptr<Alive> alive = alive_;
    source_->Fetch(unit_, AdFormat::Banner,
                   [this, alive](std::optional<LoadedAd> loaded, std::optional<AdError> error) {
                       // Must come before any use of a member: the view may be gone, leaving this
                       // dangling.
                       if (alive.expired()) return;
                       if (!loaded) {
                           if (OnBannerAdLoadFailed) OnBannerAdLoadFailed(error.value_or(NoFill()));
                           return;
                       }
                       // Replaced before the banner is shown, so a tap on the new ad is not
                       // credited to the previous one.
                       shownTracker_ = std::move(loaded->tracker);
                       shownLink_ = loaded->creative.link;
                       if (auto presenter = presenter_->presenter.lock())
                           presenter->ShowBanner(loaded->creative, position_, size_, [this, alive] {
                               if (!alive.expired()) ClickThrough();
                           });
                       if (shownTracker_) shownTracker_->Track(AdEvent::Impression);
                       if (OnBannerAdLoaded) OnBannerAdLoaded();
                   });
}

void BannerView::ClickThrough() {
    ClickThroughTo(shownLink_, shownTracker_.get(), presenter_->openLink);
}

void BannerView::Destroy() {
    // Lets the destructor follow an explicit Destroy without hiding a banner that another view has
    // shown since.
    if (!alive_) return;
    alive_.reset();
    if (auto presenter = presenter_->presenter.lock()) presenter->HideBanner();
}

Advertising::Advertising(std::shared_ptr<AdSource> source, OpenLink openLink)
    : source_(std::move(source)) {
    presenter_->openLink = std::move(openLink);
}

void Advertising::Initialize(std::function<void()> done) {
    source_->Start(std::move(done));
}

std::shared_ptr<BannerView> Advertising::CreateBannerView(const std::string& unit, AdSize size,
                                                          AdPosition position) {
    return std::make_shared<BannerView>(unit, size, position, source_, presenter_);
}

void Advertising::LoadInterstitialAd(const std::string& unit, AdRequest,
                                     LoadDone<InterstitialAd> done) {
    Load(unit, AdFormat::Interstitial, std::move(done));
}

void Advertising::LoadRewardedAd(const std::string& unit, AdRequest, LoadDone<RewardedAd> done) {
    Load(unit, AdFormat::Rewarded, std::move(done));
}

template <class Ad>
void Advertising::Load(const std::string& unit, AdFormat format, LoadDone<Ad> done) {
    // The callback holds the slot rather than the service, so a load can finish after the service
    // is gone.
    std::shared_ptr<PresenterSlot> presenter = presenter_;
    source_->Fetch(unit, format,
                   [done = std::move(done), presenter](std::optional<LoadedAd> loaded,
                                                       std::optional<AdError> error) {
                       if (!loaded) return done(nullptr, error.value_or(NoFill()));
                       done(std::make_shared<Ad>(std::move(*loaded), presenter), std::nullopt);
                   });
}

}  // namespace services
