// Screen helpers for scene objects: the main camera and the world rectangle it sees,
// placing an object at an edge of the view or of the safe area, fitting a rectangle to
// the safe area, and correcting the camera's size for unusual screen proportions.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"

namespace Kormo {

struct GetScreen {
    // The main camera (tagged "MainCamera"), else the first camera whose object is named
    // "Main Camera", else the first camera; null when there is none.
    static Engine::Camera* FindCamera();
    // The lower-left corner of the camera's view in world units (camera z).
    static Engine::Vector3 MinWorld(const Engine::Camera& camera);
    // The upper-right corner of the camera's view in world units (camera z).
    static Engine::Vector3 MaxWorld(const Engine::Camera& camera);
};

// What both alignment components share: when the object is placed.
class AlignedOnce : public Engine::Component {
public:
    // In Awake, or in Start when awakeApply is off, so that the other objects' Awake
    // (a camera's set-up, for instance) has run first.
    void Awake() override;
    void Start() override;

    // Places the object (z unchanged); nothing without a camera.
    virtual void SetAlignment() = 0;

    bool awakeApply = true;
};

// Places its object at an edge or the centre of the camera view, with offsets.
class Alignment : public AlignedOnce {
public:
    enum class vAlignment { none = 0, top = 1, center = 2, bottom = 3, centerRelative = 4 };
    enum class hAlignment { none = 0, left = 1, center = 2, right = 3, centerRelative = 4 };

    ENGINE_COMPONENT(Alignment)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void SetAlignment() override;
    // Turns the current position into relative offsets and switches both alignments to centerRelative.
    void GetRelativePosition();
    // The offsets that SetAlignment would need to put an object at `p` (the inverse of it).
    static Engine::Vector2 CalculateOffsetForPosition(Engine::Vector3 p, const Engine::Camera& camera,
                                                      hAlignment h, vAlignment v);

    // Treats both alignments as centerRelative.
    bool relative = false;
    vAlignment vAlign = vAlignment::none;
    hAlignment hAlign = hAlignment::none;
    // World units; for centerRelative a fraction of the half view.
    float xOffset = 0;
    float yOffset = 0;
};

namespace Utility {

// Places its object at an edge or the centre of the safe area (or of the camera view).
class SafeAreaAlignment : public AlignedOnce {
public:
    enum class vAlignment { none = 0, top = 1, center = 2, bottom = 3 };
    enum class hAlignment { none = 0, left = 1, center = 2, right = 3 };

    ENGINE_COMPONENT(SafeAreaAlignment)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void SetAlignment() override;

    // The safe area's points when set, else the camera view's.
    bool relativeSafeArea = true;
    vAlignment vAlign = vAlignment::none;
    hAlignment hAlign = hAlignment::none;
    float xOffset = 0;
    float yOffset = 0;
};

// Fits its object's rectangle to the device's safe area, re-applied whenever it changes.
class SafeAreaContainer : public Engine::Component {
    ENGINE_COMPONENT(SafeAreaContainer)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void Update() override;
    // Applies the safe area when it differs from the one applied last.
    void Refresh();
    // Sets the anchors of `rect` to the current safe area (the whole width or height where
    // ignored); while the screen has no size it tries again on the next frame.
    static void Refresh(Engine::RectTransform& rect, bool IgnoreX, bool IgnoreY);

    bool ignoreX = false;
    bool ignoreY = false;

private:
    Engine::Handle<Engine::RectTransform> container;
    Engine::Rect lastSafeArea;
};

}  // namespace Utility

// Once, when created: widens or narrows the camera on its object for screens whose
// proportions differ from the reference aspect, then removes itself. On a screen of the
// reference aspect it changes nothing and stays.
class SmartAspectRatio : public Engine::Component {
public:
    struct Aspect {
        int x = 0;
        int y = 0;
        // How much of the reference width is kept: 0 the height, 2 the full width, 1 half way.
        float type = 0;
        void VisitFields(Engine::FieldVisitor& visitor);
    };

    ENGINE_COMPONENT(SmartAspectRatio)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    int defaultAspectX = 16;
    int defaultAspectY = 9;
    std::vector<Aspect> aspects{{13, 6, 1},  {37, 18, 1}, {18, 9, 1}, {16, 9, 0},
                                {17, 10, 2}, {16, 10, 2}, {3, 2, 1},  {4, 3, 1}};

private:
    // True when the screen has the reference aspect (nothing to correct; the component stays).
    bool Apply();
};

}  // namespace Kormo
