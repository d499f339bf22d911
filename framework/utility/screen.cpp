// Camera view rectangle, alignment to the view or the safe area, safe-area anchors and
// the aspect-ratio correction.
#include "framework/utility/screen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "engine/core/fields.h"
#include "engine/platform/platform.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"

namespace Kormo {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

bool Approximately(float a, float b) {
    return std::fabs(a - b) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_EPSILON * 8);
}

// The rectangle an object is aligned in, in world units.
struct Frame {
    Engine::Vector3 min, centre, max;
};

Frame CameraView(const Engine::Camera& camera) {
    return {GetScreen::MinWorld(camera), camera.transform()->position(), GetScreen::MaxWorld(camera)};
}

Frame SafeAreaView(const Engine::Camera& camera) {
    const Engine::Rect area = Engine::Platform::SafeArea();
    return {camera.ScreenToWorldPoint({area.xMin(), area.yMin(), 0}),
            camera.ScreenToWorldPoint({area.center().x, area.center().y, 0}),
            camera.ScreenToWorldPoint({area.xMax(), area.yMax(), 0})};
}

// The point on one axis of a frame that an alignment aligns to, and the length of one unit of
// its offset there.
struct AxisPoint {
    float at, unit;
};

// The point that the alignment case `e` names on an axis from `min` to `max`: an end (`low`
// and `high` are the cases that name them: left and right, bottom and top) or the centre,
// with offsets in world units, or (centerRelative) the centre with offsets in half extents;
// none for none. Both components' alignments name their cases alike; SafeAreaAlignment's
// have no centerRelative.
template <class E>
std::optional<AxisPoint> PointOf(E e, E low, E high, float min, float centre, float max) {
    if constexpr (requires { E::centerRelative; })
        if (e == E::centerRelative) return AxisPoint{centre, std::fabs(max - centre)};
    if (e == low) return AxisPoint{min, 1};
    if (e == E::center) return AxisPoint{centre, 1};
    if (e == high) return AxisPoint{max, 1};
    return std::nullopt;
}

template <class H, class V>
std::pair<std::optional<AxisPoint>, std::optional<AxisPoint>> PointsOf(const Frame& f, H h, V v) {
    return {PointOf(h, H::left, H::right, f.min.x, f.centre.x, f.max.x),
            PointOf(v, V::bottom, V::top, f.min.y, f.centre.y, f.max.y)};
}

// `p` moved per axis to its point of `f` plus the offset; an axis aligned to none keeps its
// coordinate.
template <class H, class V>
Engine::Vector3 AlignedPosition(Engine::Vector3 p, const Frame& f, H h, V v, float xOffset, float yOffset) {
    const auto [x, y] = PointsOf(f, h, v);
    if (x) p.x = x->at + x->unit * xOffset;
    if (y) p.y = y->at + y->unit * yOffset;
    return p;
}

// The offset that puts a coordinate at `p` (the inverse of AlignedPosition); 0 for an axis
// aligned to none, and for a relative offset on an axis without extent.
float OffsetFor(const std::optional<AxisPoint>& point, float p) {
    if (!point || point->unit == 0) return 0;
    return (p - point->at) / point->unit;
}

}  // namespace

Engine::Camera* GetScreen::FindCamera() {
    const std::vector<Engine::Camera*>& cameras = Engine::Camera::allCameras();
    for (Engine::Camera* c : cameras)
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    for (Engine::Camera* c : cameras)
        if (c->gameObject()->name() == "Main Camera") return c;
    return cameras.empty() ? nullptr : cameras.front();
}

Engine::Vector3 GetScreen::MinWorld(const Engine::Camera& camera) {
    const Engine::Vector3 p = camera.transform()->position();
    return {p.x - camera.orthographicSize * camera.aspect(), p.y - camera.orthographicSize, p.z};
}

Engine::Vector3 GetScreen::MaxWorld(const Engine::Camera& camera) {
    const Engine::Vector3 p = camera.transform()->position();
    return {p.x + camera.orthographicSize * camera.aspect(), p.y + camera.orthographicSize, p.z};
}

void AlignedOnce::Awake() {
    if (awakeApply) SetAlignment();
}

void AlignedOnce::Start() {
    if (!awakeApply) SetAlignment();
}

namespace {
// Alignments by name; their documented numbers are accepted too.
constexpr Engine::EnumValue kVAlignments[] = {
    {"none", 0}, {"top", 1}, {"center", 2}, {"bottom", 3}, {"centerRelative", 4}};
constexpr Engine::EnumValue kHAlignments[] = {
    {"none", 0}, {"left", 1}, {"center", 2}, {"right", 3}, {"centerRelative", 4}};
// The safe-area alignments: the same without centerRelative.
constexpr std::span<const Engine::EnumValue> kSafeAreaVAlignments(kVAlignments, 4);
constexpr std::span<const Engine::EnumValue> kSafeAreaHAlignments(kHAlignments, 4);
}  // namespace

void Alignment::VisitFields(Engine::FieldVisitor& v) {
    v.Field("awakeApply", awakeApply);
    v.Field("relative", relative);
    v.Field("vAlign", vAlign, kVAlignments, Engine::EnumNumbers::Accepted);
    v.Field("hAlign", hAlign, kHAlignments, Engine::EnumNumbers::Accepted);
    v.Field("xOffset", xOffset);
    v.Field("yOffset", yOffset);
}

void Alignment::SetAlignment() {
    Engine::Camera* camera = GetScreen::FindCamera();
    if (!camera) return;
    const hAlignment h = relative ? hAlignment::centerRelative : hAlign;
    const vAlignment v = relative ? vAlignment::centerRelative : vAlign;
    transform()->SetPosition(
        AlignedPosition(transform()->position(), CameraView(*camera), h, v, xOffset, yOffset));
}

Engine::Vector2 Alignment::CalculateOffsetForPosition(Engine::Vector3 p, const Engine::Camera& camera,
                                                      hAlignment h, vAlignment v) {
    const auto [x, y] = PointsOf(CameraView(camera), h, v);
    return {OffsetFor(x, p.x), OffsetFor(y, p.y)};
}

void Alignment::GetRelativePosition() {
    Engine::Camera* camera = GetScreen::FindCamera();
    if (!camera) return;
    const Engine::Vector2 offset =
        CalculateOffsetForPosition(transform()->position(), *camera, hAlign, vAlign);
    xOffset = offset.x;
    yOffset = offset.y;
    hAlign = hAlignment::centerRelative;
    vAlign = vAlignment::centerRelative;
}

namespace Utility {

void SafeAreaAlignment::VisitFields(Engine::FieldVisitor& v) {
    v.Field("awakeApply", awakeApply);
    v.Field("relativeSafeArea", relativeSafeArea);
    v.Field("vAlign", vAlign, kSafeAreaVAlignments, Engine::EnumNumbers::Accepted);
    v.Field("hAlign", hAlign, kSafeAreaHAlignments, Engine::EnumNumbers::Accepted);
    v.Field("xOffset", xOffset);
    v.Field("yOffset", yOffset);
}

void SafeAreaAlignment::SetAlignment() {
    Engine::Camera* camera = GetScreen::FindCamera();
    if (!camera) return;
    const Frame frame = relativeSafeArea ? SafeAreaView(*camera) : CameraView(*camera);
    transform()->SetPosition(
        AlignedPosition(transform()->position(), frame, hAlign, vAlign, xOffset, yOffset));
}

void SafeAreaContainer::VisitFields(Engine::FieldVisitor& v) {
    v.Field("ignoreX", ignoreX);
    v.Field("ignoreY", ignoreY);
}

void SafeAreaContainer::Awake() {
    container = gameObject()->rectTransform();
    if (!container) {
        KormoDebugExtensions::Error(
            KormoDebug::Game, "Cannot apply safe area - no RectTransform found on " + gameObject()->name());
        return;
    }
    Refresh();
}

void SafeAreaContainer::Update() {
    Refresh();
}

void SafeAreaContainer::Refresh() {
    Engine::RectTransform* rect = container.Get();
    if (!rect) return;
    const Engine::Rect area = Engine::Platform::SafeArea();
    if (area == lastSafeArea) return;
    lastSafeArea = area;
    Refresh(*rect, ignoreX, ignoreY);
}

void SafeAreaContainer::Refresh(Engine::RectTransform& rect, bool IgnoreX, bool IgnoreY) {
    Engine::Rect area = Engine::Platform::SafeArea();
    const auto width = static_cast<float>(Engine::Platform::ScreenWidth());
    const auto height = static_cast<float>(Engine::Platform::ScreenHeight());
    if (IgnoreX) {
        area.x = 0;
        area.width = width;
    }
    if (IgnoreY) {
        area.y = 0;
        area.height = height;
    }
    if (width < 1 || height < 1) {
        NextFrameCall::Add(
            Engine::Action([target = Engine::Handle<Engine::RectTransform>(&rect), IgnoreX, IgnoreY] {
                if (Engine::RectTransform* r = target.Get()) Refresh(*r, IgnoreX, IgnoreY);
            }));
        return;
    }
    rect.anchorMin = {area.x / width, area.y / height};
    rect.anchorMax = {(area.x + area.width) / width, (area.y + area.height) / height};
}

}  // namespace Utility

void SmartAspectRatio::Aspect::VisitFields(Engine::FieldVisitor& v) {
    v.Field("x", x);
    v.Field("y", y);
    v.Field("type", type);
}

void SmartAspectRatio::VisitFields(Engine::FieldVisitor& v) {
    v.Field("defaultAspectX", defaultAspectX);
    v.Field("defaultAspectY", defaultAspectY);
    v.Field("aspects", aspects);
}

void SmartAspectRatio::Awake() {
    // A screen of the reference aspect needs no correction, and the component stays.
    if (!Apply()) Engine::Object::Destroy(this);
}

bool SmartAspectRatio::Apply() {
    const auto width = static_cast<float>(Engine::Platform::ScreenWidth());
    const auto height = static_cast<float>(Engine::Platform::ScreenHeight());
    if (width <= 0 || height <= 0 || defaultAspectX <= 0 || defaultAspectY <= 0) return false;
    const float r = std::max(width, height) / std::min(width, height);
    const float b = width > height ? static_cast<float>(defaultAspectX) / static_cast<float>(defaultAspectY)
                                   : static_cast<float>(defaultAspectY) / static_cast<float>(defaultAspectX);
    if (Approximately(r, b)) return true;
    const float d = std::nearbyint(r * 100) / 100;  // the default rounding: halves to even
    const Aspect* chosen = nullptr;
    for (const Aspect& entry : aspects) {
        if (entry.y == 0) continue;
        const float e = std::trunc(static_cast<float>(entry.x) / static_cast<float>(entry.y) * 100) / 100;
        if (d > e || Approximately(d, e)) {
            chosen = &entry;
            break;
        }
    }
    if (!chosen || chosen->type == 0) return false;
    Engine::Camera* camera = GetComponent<Engine::Camera>();
    if (!camera) return false;
    // The camera fills the screen, so its aspect is the screen's.
    const float a = width / height;
    camera->orthographicSize = b * camera->orthographicSize / (a + (1 - chosen->type / 2) * (b - a));
    return false;
}

}  // namespace Kormo
