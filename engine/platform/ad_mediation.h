// The stand-in for the advertising mediation service. This machine has no mediation
// service and a family's build must show no real advertisement: the stand-in loads nothing
// from the network. It keeps what the layers above rely on (settings, a manager builder, a
// client with readiness per format, shows with their opening, failed, completed and closed
// notifications, a banner view with impressions and failures, an interstitial interval) and
// plays them out on the unscaled clock from a script: whether each format fills, how long a
// load takes, how long a full-screen advertisement stays, whether a rewarded video runs to
// its end. Notifications are delivered from the frame loop, on the main thread.
//
// The layers above draw what is "on screen" (a labelled placeholder) from the client's and
// the banner view's state; the stand-in itself draws nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace Engine::Mediation {

enum class AdType : std::uint8_t { Banner = 0, Interstitial = 1, Rewarded = 2 };
// The names the service gives its types ("Banner", "Interstitial", "Rewarded").
std::string_view Name(AdType type);

enum class AdPosition : std::uint8_t {
    TopCenter = 0,
    TopLeft = 1,
    TopRight = 2,
    BottomCenter = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Undefined = 7,
};
// As the service spells them: "TopCenter", ..., "Undefined"; any other value "Undefined".
std::string_view Name(AdPosition position);

// The service's banner sizes: 0 none (unset), 1 the standard banner (320 x 50 points).
enum class AdSize : std::uint8_t { None = 0, Banner = 1 };

enum class ConsentStatus : std::uint8_t { Undefined = 0, Accepted = 1, Denied = 2 };

// The formats a client may run, as bits.
enum class AdFlags : std::uint8_t { None = 0, Banner = 1, Interstitial = 2, Rewarded = 4, All = 7 };
constexpr AdFlags operator|(AdFlags a, AdFlags b) {
    return static_cast<AdFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr AdFlags operator&(AdFlags a, AdFlags b) {
    return static_cast<AdFlags>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr AdFlags FlagOf(AdType type) {
    return static_cast<AdFlags>(1 << static_cast<int>(type));
}

// What the service says of one impression: the revenue of every impression so far (this one
// included) and how many there have been.
struct AdMetaData {
    AdType type = AdType::Banner;
    std::string network;
    std::string creativeIdentifier;
    double lifetimeRevenue = 0;
    int impressionDepth = 0;
};

// The service's answer when a feature is missing on this platform.
class NotSupportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the stand-in behaves; the script of a test or of a command-line run.
struct MediationScript {
    static constexpr double kMaxRetrySeconds = 120.0;
    struct Format {
        bool fill = false;         // loads succeed
        double loadSeconds = 1.0;  // from the request to loaded or failed
        // From a failed load to the next attempt; each further failure in a row doubles it,
        // up to kMaxRetrySeconds, so a device without fill is not woken every few seconds.
        double retrySeconds = 5.0;
        std::string network = "StandIn";
        std::string creative;  // empty: the service gives no creative identifier
        double revenue = 0.001;
    };
    Format banner, interstitial, rewarded;
    // A full-screen advertisement closes by itself after this long; 0 waits for Close().
    double showSeconds = 3.0;
    // A rewarded video runs to its end (completed before closed) unless closed earlier.
    bool rewardedCompletes = true;
    // Shows fail with this error instead of opening; empty: they open.
    std::string showError;
    // The interval the service keeps between two interstitials, in seconds.
    double interstitialInterval = 30.0;
    bool testMode = false;
    // Initialization throws NotSupportedError with this message; empty: it succeeds.
    std::string initializeError;
    // The pixel size of the standard banner.
    Vector2 bannerPixels{320, 50};
};

// Reads "key=value,key=value" into `script` (over its present values). Keys: fill (0/1, every
// format), banner, interstitial, rewarded (0/1: that format fills), load, retry, show,
// interval (seconds), complete (0/1), error (show error text), test (0/1). False with
// `error` set on an unknown key or a bad value; the script is then unchanged.
bool ParseScript(std::string_view text, MediationScript& script, std::string& error);

// The service's settings.
struct MediationSettings {
    bool debugMode = false;
    bool mainThreadEvents = false;
    bool allowInterstitialWhenVideoCostsLower = false;
    bool muteAdSounds = false;
    ConsentStatus consent = ConsentStatus::Undefined;
};

class MediationClient;

// The banner view: loads while active, shows when loaded and active.
class BannerView {
public:
    explicit BannerView(AdSize size) : size_(size) {}
    bool IsReady() const { return loaded_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    void SetPosition(AdPosition position) { position_ = position; }
    // The banner's rectangle in screen pixels (origin bottom left), at its position.
    Rect RectInPixels() const;
    // Activating starts a load when none is loaded; an active loaded banner is on screen.
    void SetActive(bool active);
    bool IsActive() const { return active_; }
    // True while the banner is on screen (active and loaded).
    bool IsShowing() const { return active_ && loaded_; }

    std::function<void(const AdMetaData&)> OnImpression;
    std::function<void(const std::string& error)> OnFailed;

private:
    friend class AdMediation;
    AdSize size_;
    AdPosition position_ = AdPosition::BottomCenter;
    bool active_ = false;
    bool loaded_ = false;
    bool impressionSent_ = false;
    int failures_ = 0;
    std::optional<double> loadDueAt_;
};

// The client made by the builder.
class MediationClient {
public:
    bool IsReady(AdType type) const;
    bool IsEnabled(AdType type) const;
    // Switches a format on (its load starts) or off (its loaded advertisement is dropped).
    void SetEnabled(AdType type, bool enabled);
    // Shows a loaded interstitial or rewarded video; without one, or while another shows,
    // raises the type's failed-to-show notification on the next frame.
    void Show(AdType type);
    bool IsTestMode() const;
    void SetLastPageAdContent(std::string content) { lastPageAdContent = std::move(content); }
    void EnableAppReturnAds(bool enabled) { appReturnAds = enabled; }
    // The user closes the advertisement on screen (the placeholder's close mark).
    void CloseShowing();
    // The full-screen advertisement on screen, if any.
    std::optional<AdType> Showing() const { return showing_; }

    std::function<void(const AdMetaData&)> OnInterstitialOpening, OnRewardedOpening;
    std::function<void(const std::string&error)> OnInterstitialFailedToShow, OnRewardedFailedToShow;
    std::function<void()> OnInterstitialClosed, OnRewardedCompleted, OnRewardedClosed;

    std::string lastPageAdContent;
    bool appReturnAds = false;
    std::vector<std::pair<std::string, std::string>> extras;

private:
    friend class AdMediation;
    struct Slot {
        bool enabled = false;
        bool loaded = false;
        int failures = 0;  // failed loads in a row
        std::optional<double> loadDueAt;
    };
    Slot slots_[3];
    std::optional<AdType> showing_;
    std::optional<double> closeDueAt_;
    std::optional<double> completeDueAt_;
    bool completed_ = false;
};

// The builder the service hands out.
struct MediationBuilder {
    AdFlags defaultAllowedFormats = AdFlags::All;
    AdSize bannerSize = AdSize::Banner;
    AdFlags enabledTypes = AdFlags::None;
    std::vector<std::pair<std::string, std::string>> extras;
    std::function<void()> onInitialized;

    MediationBuilder& WithMediationExtras(std::string key, std::string value) {
        extras.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    // Makes the client with the enabled types switched on; its completion listener is
    // called on the next frame. Throws NotSupportedError when the script says so.
    std::shared_ptr<MediationClient> Initialize();
    // A builder used only for its completion listener (the client exists already).
    void Build();
};

// The service itself: its settings, the script, the client and banner it made, and the
// interstitial interval. One per process; Reset for tests.
class AdMediation {
public:
    static ModuleDef Module();

    static MediationSettings& settings() { return settings_; }
    static MediationScript& script() { return script_; }
    static MediationBuilder GetManagerBuilder();
    static std::shared_ptr<BannerView> CreateBanner(AdSize size);
    // The client made by the last Initialize (weakly held: the service stays usable after it).
    static std::shared_ptr<MediationClient> Client() { return client_.lock(); }
    static std::shared_ptr<BannerView> Banner() { return banner_.lock(); }
    // Restarts the interval between interstitials.
    static void RestartInterstitialInterval();
    // Seconds of the interval left; 0 when an interstitial may show.
    static double InterstitialIntervalLeft();

    // One step: due loads, closes and queued notifications; the frame loop calls it.
    static void Step();
    static double SecondsUntilDue();
    static void Reset();

private:
    friend class MediationClient;
    friend class BannerView;
    friend struct MediationBuilder;
    static double Now();
    static void Post(std::function<void()> call);
    static void StepClient(MediationClient& client, double now);
    static void StepBanner(BannerView& banner, double now);
    // The delay before the next attempt after `failures` failed loads in a row.
    static double RetryDelay(const MediationScript::Format& format, int failures);
    // The next impression's data: the lifetime revenue and the impression depth grow with it.
    static AdMetaData CountImpression(AdType type, const MediationScript::Format& format);

    static inline MediationSettings settings_;
    static inline MediationScript script_;
    static inline std::weak_ptr<MediationClient> client_;
    static inline std::weak_ptr<BannerView> banner_;
    static inline double intervalStart_ = -1e9;
    static inline std::vector<std::function<void()>> posted_;
    static inline int impressions_ = 0;
    static inline double lifetimeRevenue_ = 0;
};

}  // namespace Engine::Mediation
