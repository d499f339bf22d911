// The advertising mediation stand-in behind ad_mediation.h.
#include "engine/platform/ad_mediation.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/core/time.h"
#include "engine/platform/platform.h"

namespace Engine::Mediation {

// Simulates an advertising service on the unscaled clock: formats load, retry, open, complete and
// close at times worked out from one shared script. MediationBuilder::Initialize makes the client
// and CreateBanner the banner view; AdMediation holds both weakly, so callers own them. Their
// methods mostly set due times, which Step compares with the clock to change the state.
// Notifications go through Post into one queue that Step empties last, so listeners run from Step
// and not inside Show or SetActive.
std::string_view Name(AdType type) {
    switch (type) {
        case AdType::Banner:
            return "Banner";
        case AdType::Interstitial:
            return "Interstitial";
        case AdType::Rewarded:
            return "Rewarded";
    }
    return "Banner";
}

std::string_view Name(AdPosition position) {
    switch (position) {
        case AdPosition::TopCenter:
            return "TopCenter";
        case AdPosition::TopLeft:
            return "TopLeft";
        case AdPosition::TopRight:
            return "TopRight";
        case AdPosition::BottomCenter:
            return "BottomCenter";
        case AdPosition::BottomLeft:
            return "BottomLeft";
        case AdPosition::BottomRight:
            return "BottomRight";
        case AdPosition::Undefined:
            break;
    }
    return "Undefined";
}

namespace {

// On any other spelling `out` is left alone. The comma operator stores the flag and then returns
// true, so "0" succeeds with `out` false.
bool ParseBool(std::string_view v, bool& out) {
    if (v == "1" || v == "true") return out = true, true;
    if (v == "0" || v == "false") return out = false, true;
    return false;
}

// The whole text must be a number: std::from_chars stops at the first character it can't use, so
// "3s" leaves `end` short and is refused, as are an empty value and a leading space. `!(value >=
// 0)` refuses NaN along with negatives, and the float limit refuses infinity. `out` changes only
// on success.
bool ParseSeconds(std::string_view v, double& out) {
    double value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc{} || end != v.data() + v.size() || !(value >= 0) ||
        value > std::numeric_limits<float>::max())
        return false;
    out = value;
    return true;
}

MediationScript::Format& FormatOf(MediationScript& s, AdType type) {
    return type == AdType::Banner ? s.banner : type == AdType::Interstitial ? s.interstitial : s.rewarded;
}

}  // namespace

// Works on a copy that replaces `script` only once every item has parsed. Items apply left to
// right and later ones win: "fill=1,rewarded=0" fills banners and interstitials but not rewarded
// videos. Empty items are skipped, so a trailing comma is accepted. `error` is written only on
// failure.
bool ParseScript(std::string_view text, MediationScript& script, std::string& error) {
    MediationScript next = script;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = "expected key=value, got '" + std::string(item) + "'";
            return false;
        }
        const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        bool flag = false;
        bool ok = true;
        if (key == "fill") {
            ok = ParseBool(value, flag);
            next.banner.fill = next.interstitial.fill = next.rewarded.fill = flag;
        } else if (key == "banner" || key == "interstitial" || key == "rewarded") {
            ok = ParseBool(value, flag);
            (key == "banner"         ? next.banner
             : key == "interstitial" ? next.interstitial
                                     : next.rewarded)
                .fill = flag;
        } else if (key == "load") {
            double s = 0;
            ok = ParseSeconds(value, s);
            next.banner.loadSeconds = next.interstitial.loadSeconds = next.rewarded.loadSeconds = s;
        } else if (key == "retry") {
            double s = 0;
            ok = ParseSeconds(value, s);
            next.banner.retrySeconds = next.interstitial.retrySeconds = next.rewarded.retrySeconds = s;
        } else if (key == "show") {
            ok = ParseSeconds(value, next.showSeconds);
        } else if (key == "interval") {
            ok = ParseSeconds(value, next.interstitialInterval);
        } else if (key == "complete") {
            ok = ParseBool(value, next.rewardedCompletes);
        } else if (key == "test") {
            ok = ParseBool(value, next.testMode);
        } else if (key == "error") {
            next.showError = std::string(value);
        } else {
            error = "unknown key '" + std::string(key) + "'";
            return false;
        }
        if (!ok) {
            error = "bad value '" + std::string(value) + "' for " + std::string(key);
            return false;
        }
    }
    script = std::move(next);
    return true;
}

// ---- Banner view ----------------------------------------------------------------------------

Rect BannerView::RectInPixels() const {
    const Vector2 px = AdMediation::script().bannerPixels;
    const float sw = static_cast<float>(Platform::ScreenWidth());
    const float sh = static_cast<float>(Platform::ScreenHeight());
    // Starts from the bottom centre, which also serves Undefined. On a 1080 x 1920 screen a 320 x
    // 50 banner sits at (380, 0) by default and at (760, 1870) for TopRight, y growing upwards.
    float x = (sw - px.x) / 2, y = 0;
    switch (position_) {
        case AdPosition::TopLeft:
        case AdPosition::BottomLeft:
            x = 0;
            break;
        case AdPosition::TopRight:
        case AdPosition::BottomRight:
            x = sw - px.x;
            break;
        default:
            break;
    }
    if (position_ == AdPosition::TopCenter || position_ == AdPosition::TopLeft ||
        position_ == AdPosition::TopRight)
        y = sh - px.y;
    return Rect{x, y, px.x, px.y};
}

void BannerView::SetActive(bool active) {
    active_ = active;
    if (!active) {
        // Leaving the screen re-arms the impression. `loaded_` and any pending load time stay, but
        // StepBanner skips an inactive banner, so that load waits for the next activation.
        impressionSent_ = false;
        return;
    }
    // A pending time is kept, so switching the banner off and on neither restarts a load nor cuts
    // short a retry delay.
    if (!loaded_ && !loadDueAt_) loadDueAt_ = AdMediation::Now() + AdMediation::script().banner.loadSeconds;
    // An already loaded banner counts a new impression each time it comes back on screen.
    if (loaded_ && !impressionSent_) loadDueAt_ = AdMediation::Now();
}

// ---- Client ---------------------------------------------------------------------------------

bool MediationClient::IsReady(AdType type) const {
    const Slot& slot = slots_[static_cast<int>(type)];
    if (!slot.enabled || !slot.loaded) return false;
    // A loaded interstitial still counts as not ready until the interval has run out. Banners are
    // never ready here: their slot gets no load time, and BannerView tracks its own load.
    return type != AdType::Interstitial || AdMediation::InterstitialIntervalLeft() <= 0;
}

bool MediationClient::IsEnabled(AdType type) const {
    return slots_[static_cast<int>(type)].enabled;
}

// Acts on a change only, so enabling an enabled format doesn't restart its load. Disabling leaves
// an advertisement already on screen to be closed by StepClient.
void MediationClient::SetEnabled(AdType type, bool enabled) {
    Slot& slot = slots_[static_cast<int>(type)];
    if (slot.enabled == enabled) return;
    slot.enabled = enabled;
    if (!enabled) {
        slot.loaded = false;
        slot.loadDueAt.reset();
    } else if (type != AdType::Banner) {
        slot.loadDueAt = AdMediation::Now() + FormatOf(AdMediation::script_, type).loadSeconds;
    }
}

void MediationClient::Show(AdType type) {
    if (type == AdType::Banner) return;
    auto failed = type == AdType::Interstitial ? &MediationClient::OnInterstitialFailedToShow
                                               : &MediationClient::OnRewardedFailedToShow;
    std::string error;
    // The first match wins. On each of these paths the slot is left as it was, so a scripted
    // failure keeps the advertisement loaded.
    if (showing_)
        error = "AlreadyShowing";
    else if (!IsReady(type))
        error = "NotReady";
    else if (!AdMediation::script_.showError.empty())
        error = AdMediation::script_.showError;
    std::weak_ptr<MediationClient> self = AdMediation::client_;
    if (!error.empty()) {
        // The weak pointer keeps the queued call from extending the client's life or reaching a
        // destroyed one. The listener itself is looked up at delivery, so one assigned after Show
        // is still heard.
        AdMediation::Post([self, failed, error] {
            auto client = self.lock();
            if (client && client.get()->*failed) (client.get()->*failed)(error);
        });
        return;
    }
    Slot& slot = slots_[static_cast<int>(type)];
    slot.loaded = false;
    showing_ = type;
    completed_ = false;
    const double now = AdMediation::Now();
    const MediationScript& s = AdMediation::script_;
    // Without a show time neither due time is set, so the advertisement stays until CloseShowing.
    // Otherwise completion and closing fall due together.
    if (s.showSeconds > 0) {
        closeDueAt_ = now + s.showSeconds;
        if (type == AdType::Rewarded && s.rewardedCompletes) completeDueAt_ = now + s.showSeconds;
    }
    // Counted from opening, not closing: with the default script an interstitial opened at 100 s
    // closes at 103 and is loaded again at 104, but IsReady stays false until 130.
    if (type == AdType::Interstitial) AdMediation::RestartInterstitialInterval();
    const MediationScript::Format& f = FormatOf(AdMediation::script_, type);
    AdMetaData meta = AdMediation::CountImpression(type, f);
    auto opening = type == AdType::Interstitial ? &MediationClient::OnInterstitialOpening
                                                : &MediationClient::OnRewardedOpening;
    AdMediation::Post([self, opening, meta] {
        auto client = self.lock();
        if (client && client.get()->*opening) (client.get()->*opening)(meta);
    });
}

bool MediationClient::IsTestMode() const {
    return AdMediation::script_.testMode;
}

void MediationClient::CloseShowing() {
    if (!showing_) return;
    // Only moves the close time to now; the next Step clears the state and queues the closed
    // notification. A rewarded video closed before its completion time gets no completed
    // notification.
    closeDueAt_ = AdMediation::Now();
}

// ---- Builder --------------------------------------------------------------------------------

std::shared_ptr<MediationClient> MediationBuilder::Initialize() {
    if (!AdMediation::script_.initializeError.empty())
        throw NotSupportedError(AdMediation::script_.initializeError);
    auto client = std::make_shared<MediationClient>();
    client->extras = extras;
    for (AdType t : {AdType::Banner, AdType::Interstitial, AdType::Rewarded})
        if ((enabledTypes & FlagOf(t)) != AdFlags::None) client->SetEnabled(t, true);
    AdMediation::client_ = client;
    Build();
    return client;
}

void MediationBuilder::Build() {
    if (onInitialized) AdMediation::Post(onInitialized);
}

// ---- Service --------------------------------------------------------------------------------

double AdMediation::Now() {
    return Time::unscaledTime();
}

void AdMediation::Post(std::function<void()> call) {
    posted_.push_back(std::move(call));
}

MediationBuilder AdMediation::GetManagerBuilder() {
    return MediationBuilder{};
}

std::shared_ptr<BannerView> AdMediation::CreateBanner(AdSize size) {
    auto banner = std::make_shared<BannerView>(size);
    // A second call takes the place of the first, whose banner then gets no more loads or
    // impressions even while its owner keeps it.
    banner_ = banner;
    return banner;
}

void AdMediation::RestartInterstitialInterval() {
    intervalStart_ = Now();
}

double AdMediation::InterstitialIntervalLeft() {
    return std::max(0.0, intervalStart_ + script_.interstitialInterval - Now());
}

// With a base of 5 s, failures 1 to 6 give 5, 10, 20, 40, 80 and 120: the last doubling reaches
// 160 and is cut. Stopping at the limit keeps a long run of failures from overflowing the delay. A
// base above the limit, such as 300, is kept.
double AdMediation::RetryDelay(const MediationScript::Format& format, int failures) {
    double delay = format.retrySeconds;
    for (int i = 1; i < failures && delay < MediationScript::kMaxRetrySeconds; ++i) delay *= 2;
    return std::min(delay, std::max(format.retrySeconds, MediationScript::kMaxRetrySeconds));
}

void AdMediation::StepClient(MediationClient& client, double now) {
    for (AdType t : {AdType::Interstitial, AdType::Rewarded}) {
        MediationClient::Slot& slot = client.slots_[static_cast<int>(t)];
        if (!slot.loadDueAt || *slot.loadDueAt > now) continue;
        const MediationScript::Format& f = FormatOf(script_, t);
        if (f.fill) {
            slot.loaded = true;
            slot.failures = 0;
            slot.loadDueAt.reset();
        } else {
            // The count is raised before the call, so the first failure waits the base delay.
            slot.loadDueAt = now + RetryDelay(f, ++slot.failures);
        }
    }
    if (!client.showing_) return;
    const AdType shown = *client.showing_;
    std::weak_ptr<MediationClient> self = client_;
    // Completion must be tested before closing: both can be due in the same step, and the branch
    // below drops a completion that hasn't fired. This order also queues OnRewardedCompleted ahead
    // of OnRewardedClosed.
    if (client.completeDueAt_ && *client.completeDueAt_ <= now) {
        client.completeDueAt_.reset();
        client.completed_ = true;
        Post([self] {
            if (auto c = self.lock(); c && c->OnRewardedCompleted) c->OnRewardedCompleted();
        });
    }
    if (client.closeDueAt_ && *client.closeDueAt_ <= now) {
        client.closeDueAt_.reset();
        client.completeDueAt_.reset();
        client.showing_.reset();
        // The next advertisement of the format starts loading once this one is gone.
        MediationClient::Slot& slot = client.slots_[static_cast<int>(shown)];
        if (slot.enabled) slot.loadDueAt = now + FormatOf(script_, shown).loadSeconds;
        auto closed = shown == AdType::Interstitial ? &MediationClient::OnInterstitialClosed
                                                    : &MediationClient::OnRewardedClosed;
        Post([self, closed] {
            auto c = self.lock();
            if (c && c.get()->*closed) (c.get()->*closed)();
        });
    }
}

void AdMediation::StepBanner(BannerView& banner, double now) {
    if (!banner.active_ || !banner.loadDueAt_ || *banner.loadDueAt_ > now) return;
    std::weak_ptr<BannerView> self = banner_;
    const MediationScript::Format& f = script_.banner;
    if (!f.fill) {
        banner.loadDueAt_ = now + RetryDelay(f, ++banner.failures_);
        Post([self] {
            if (auto b = self.lock(); b && b->OnFailed) b->OnFailed("NoFill");
        });
        return;
    }
    banner.loaded_ = true;
    banner.failures_ = 0;
    banner.loadDueAt_.reset();
    banner.impressionSent_ = true;
    AdMetaData meta = CountImpression(AdType::Banner, f);
    Post([self, meta] {
        if (auto b = self.lock(); b && b->OnImpression) b->OnImpression(meta);
    });
}

void AdMediation::Step() {
    const double now = Now();
    if (auto client = client_.lock()) StepClient(*client, now);
    if (auto banner = banner_.lock()) StepBanner(*banner, now);
    // What the steps above posted is delivered now; what the notifications post in turn
    // waits for the next frame, as the service's own main-thread queue does.
    std::vector<std::function<void()>> due;
    due.swap(posted_);
    for (auto& call : due) call();
}

// Tells how long until Step next has work: 0 with notifications queued or a time overdue, infinity
// with nothing pending. An inactive banner is left out because StepBanner ignores it, and its
// overdue load would otherwise hold the answer at 0.
double AdMediation::SecondsUntilDue() {
    if (!posted_.empty()) return 0;
    double soonest = std::numeric_limits<double>::infinity();
    const double now = Now();
    auto consider = [&](const std::optional<double>& at) {
        if (at) soonest = std::min(soonest, std::max(0.0, *at - now));
    };
    if (auto client = client_.lock()) {
        for (const auto& slot : client->slots_) consider(slot.loadDueAt);
        consider(client->closeDueAt_);
        consider(client->completeDueAt_);
    }
    if (auto banner = banner_.lock(); banner && banner->active_) consider(banner->loadDueAt_);
    return soonest;
}

// The revenue is added before the result is built, so it includes this impression: with the
// default 0.001, the third one reports about 0.003 and depth 3.
AdMetaData AdMediation::CountImpression(AdType type, const MediationScript::Format& format) {
    lifetimeRevenue_ += format.revenue;
    return {type, format.network, format.creative, lifetimeRevenue_, ++impressions_};
}

void AdMediation::Reset() {
    impressions_ = 0;
    lifetimeRevenue_ = 0;
    settings_ = {};
    script_ = {};
    client_.reset();
    banner_.reset();
    // Far enough in the past that the first interstitial needn't wait: with the default 30 s the
    // time left is negative and clamped to 0.
    intervalStart_ = -1e9;
    posted_.clear();
}

ModuleDef AdMediation::Module() {
    return {.name = "platform.ads",
            .phases = {{FramePhase::Input, PhaseOrder::AdMediation, &AdMediation::Step}},
            .reset = &AdMediation::Reset,
            .secondsUntilDue = &AdMediation::SecondsUntilDue};
}

}  // namespace Engine::Mediation
