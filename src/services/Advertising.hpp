#pragma once
// The mobile advertising service: a banner view at the top, interstitial and rewarded ads
// loaded ahead and shown on request. Loads complete on the main thread; the game draws
// what is shown through the presenter it hands in.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/AdTypes.hpp"

namespace services {

class AdSource;
struct AdShowState;

/// Opens an ad's click-through link (in the desktop's browser).
using OpenLink = std::function<void(const std::string& url)>;

/// One playing of a full-screen ad, driven by the presenter on the main thread.
class AdPlayback {
  public:
    explicit AdPlayback(std::shared_ptr<AdShowState> state);
    /// What to show: picture, duration, link.
    const AdCreative& creative() const;
    /// The viewer has watched `seconds` of it; tracks start and quartiles, and at the
    /// full duration completes it (a rewarded ad pays its reward then, and only then).
    void Progress(double seconds);
    /// True once watched to the end.
    bool Completed() const;
    /// The viewer closed it (at once tracked and reported; later calls do nothing).
    void Close();
    /// The viewer tapped it: its click is tracked and its link opened, when it has an http
    /// or https one.
    void ClickThrough();

  private:
    std::shared_ptr<AdShowState> state_;
};

/// Draws what the service shows: the banner strip and full-screen ads.
class AdPresenter {
  public:
    virtual ~AdPresenter() = default;
    /// Opens a full-screen ad; false when it cannot be opened.
    virtual bool ShowFullScreen(std::shared_ptr<AdPlayback> playback) = 0;
    /// Shows (or replaces) the banner; `clickThrough` is what a tap on it does.
    virtual void ShowBanner(const AdCreative& creative, AdPosition position, AdSize size,
                            std::function<void()> clickThrough) = 0;
    /// Removes the banner.
    virtual void HideBanner() = 0;
};

/// The presenter of one advertising service and how it opens links, shared with its ads
/// and banner views.
struct PresenterSlot {
    std::weak_ptr<AdPresenter> presenter;
    OpenLink openLink;
};

/// What interstitial and rewarded ads have in common.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
  public:
    FullScreenAd(LoadedAd loaded, std::shared_ptr<PresenterSlot> presenter);
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;
    virtual ~FullScreenAd() = default;
    /// Loaded, not yet shown and not destroyed.
    bool CanShowAd() const;
    /// Forgets the ad; its events are no longer reported.
    void Destroy();
    /// Where the ad came from.
    const ResponseInfo& GetResponseInfo() const { return response_; }

    /// Full-screen content closed.
    std::function<void()> OnAdFullScreenContentClosed;
    /// Full-screen content failed to open.
    std::function<void(AdError)> OnAdFullScreenContentFailed;

  protected:
    /// Opens the ad through the presenter; `onReward` runs once it is watched to the end.
    void Open(std::function<void(AdReward)> onReward);

  private:
    std::shared_ptr<AdShowState> state_;
    ResponseInfo response_;
    std::shared_ptr<PresenterSlot> presenter_;
    bool shown_ = false;
    bool destroyed_ = false;
};

/// A loaded interstitial.
class InterstitialAd : public FullScreenAd {
  public:
    using FullScreenAd::FullScreenAd;
    /// Shows it over the whole screen.
    void Show() { Open(nullptr); }
};

/// A loaded rewarded ad.
class RewardedAd : public FullScreenAd {
  public:
    using FullScreenAd::FullScreenAd;
    /// Shows it; `onReward` runs when it has been watched to the end, and only then.
    void Show(std::function<void(AdReward)> onReward) { Open(std::move(onReward)); }
};

/// The banner view: one place on screen that shows each ad loaded into it.
class BannerView {
  public:
    BannerView(std::string unit, AdSize size, AdPosition position, std::shared_ptr<AdSource> source,
               std::shared_ptr<PresenterSlot> presenter);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;
    /// Loads a new ad into the view and shows it when it arrives.
    void LoadAd(AdRequest request);
    /// Removes the view from the screen; loads still under way are dropped.
    void Destroy();
    /// The viewer tapped the ad shown: its click is tracked and its link opened.
    void ClickThrough();

    /// An ad was loaded and is shown.
    std::function<void()> OnBannerAdLoaded;
    /// A load failed; the view keeps what it showed.
    std::function<void(AdError)> OnBannerAdLoadFailed;

  private:
    struct Alive {};
    std::string unit_;
    AdSize size_;
    AdPosition position_;
    std::shared_ptr<AdSource> source_;
    std::shared_ptr<PresenterSlot> presenter_;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    std::shared_ptr<AdTracker> shownTracker_;
    std::string shownLink_;
};

/// The advertising service of one world.
class Advertising {
  public:
    template <class Ad>
    using LoadDone = std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)>;

    /// Ads from `source`; a tap on one opens its link through `openLink` (none: not at all).
    explicit Advertising(std::shared_ptr<AdSource> source, OpenLink openLink = nullptr);
    /// Starts the service; `done` runs on the main thread.
    void Initialize(std::function<void()> done);
    /// A banner view for `unit`.
    std::shared_ptr<BannerView> CreateBannerView(const std::string& unit, AdSize size,
                                                 AdPosition position);
    /// Loads an interstitial; `done` gets the ad or the error, on the main thread.
    void LoadInterstitialAd(const std::string& unit, AdRequest request,
                            LoadDone<InterstitialAd> done);
    /// Loads a rewarded ad; `done` gets the ad or the error, on the main thread.
    void LoadRewardedAd(const std::string& unit, AdRequest request, LoadDone<RewardedAd> done);
    /// Who draws the ads; until set, nothing full-screen can open.
    void SetPresenter(std::weak_ptr<AdPresenter> presenter) {
        presenter_->presenter = std::move(presenter);
    }

  private:
    template <class Ad>
    void Load(const std::string& unit, AdFormat format, LoadDone<Ad> done);

    std::shared_ptr<AdSource> source_;
    std::shared_ptr<PresenterSlot> presenter_ = std::make_shared<PresenterSlot>();
};

}  // namespace services
