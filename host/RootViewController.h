#pragma once
// The controller of the game's view: which orientations the game allows (from
// the runtime configuration's landscape flag) and the report of a rotation to
// the application. On this host the orientation also decides the shape of
// the view the controller is given: wide in landscape, tall in portrait.

#include "math/Geometry.h"

namespace cc {

class HostView;

class RootViewController {
public:
    // Interface orientations and their bits in an orientation mask.
    enum Orientation {
        ORIENTATION_PORTRAIT = 1,
        ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
        ORIENTATION_LANDSCAPE_RIGHT = 3,
        ORIENTATION_LANDSCAPE_LEFT = 4,
    };
    static constexpr unsigned int MASK_PORTRAIT = 1u << ORIENTATION_PORTRAIT;                                  // 2
    static constexpr unsigned int MASK_LANDSCAPE = (1u << ORIENTATION_LANDSCAPE_RIGHT) | (1u << ORIENTATION_LANDSCAPE_LEFT); // 24

    RootViewController() = default;
    ~RootViewController();
    RootViewController(const RootViewController&) = delete;
    RootViewController& operator=(const RootViewController&) = delete;

    // Landscape: only the two landscape orientations; portrait: portrait and
    // portrait upside down.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    // Landscape: MASK_LANDSCAPE; portrait: MASK_PORTRAIT.
    unsigned int supportedInterfaceOrientations() const;
    // Rotation only in landscape.
    bool shouldAutorotate() const;
    bool prefersStatusBarHidden() const { return true; }
    // After a rotation: reports the platform view's new size in pixels to
    // the application (Application::onScreenSizeChanged), when the director
    // has a GL view with a platform view. Nothing otherwise.
    void didRotateFromInterfaceOrientation(int fromOrientation);
    void didReceiveMemoryWarning() {}

    // `size` turned to the allowed orientation: the longer side across in
    // landscape, upright in portrait.
    Size orientedSize(const Size& size) const;

    // The controller's view; retained while set.
    void setView(HostView* view);
    HostView* getView() const { return _view; }

private:
    HostView* _view = nullptr;
};

} // namespace cc
