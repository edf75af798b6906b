/*
 * Answers which way up the game may be shown and holds a reference on its view. The orientation
 * answers read the landscape flag from ConfigParser on each call, so nothing is cached here. After
 * a rotation the new size goes from the director's GL view, through its platform view, to the
 * application; _view plays no part in that.
 */
#include "host/RootViewController.h"

#include "app/ConfigParser.h"
#include "director/Director.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "linux/HostView.h"

#include <algorithm>

namespace cc {

RootViewController::~RootViewController()
{
    setView(nullptr);
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    if (ConfigParser::getInstance()->isLandscape())
        return orientation == ORIENTATION_LANDSCAPE_RIGHT || orientation == ORIENTATION_LANDSCAPE_LEFT;
    return orientation == ORIENTATION_PORTRAIT || orientation == ORIENTATION_PORTRAIT_UPSIDE_DOWN;
}

unsigned int RootViewController::supportedInterfaceOrientations() const
{
    return ConfigParser::getInstance()->isLandscape() ? MASK_LANDSCAPE : MASK_PORTRAIT;
}

bool RootViewController::shouldAutorotate() const
{
    return ConfigParser::getInstance()->isLandscape();
}

void RootViewController::didRotateFromInterfaceOrientation(int fromOrientation)
{
    (void)fromOrientation;
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (!glView)
        return;
    auto* view = static_cast<HostView*>(glView->getEAGLView());
    if (!view)
        return;
    if (Application* app = Application::getInstance())
        app->onScreenSizeChanged(view->getWidth(), view->getHeight());
}

// Only the order of the sides can change: 640 x 960 becomes 960 x 640 in landscape and stays as it
// is in portrait.
Size RootViewController::orientedSize(const Size& size) const
{
    float longer = std::max(size.width, size.height);
    float shorter = std::min(size.width, size.height);
    if (ConfigParser::getInstance()->isLandscape())
        return Size(longer, shorter);
    return Size(shorter, longer);
}

void RootViewController::setView(HostView* view)
{
    if (view == _view)
        return;
    // Retained before the old view is released, so that a new view kept alive only by the old one
    // survives the swap.
    if (view)
        view->retain();
    if (_view)
        _view->release();
    _view = view;
}

} // namespace cc
