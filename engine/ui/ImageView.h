#pragma once
// A widget showing one image, from a file or a sprite-frame name. The image
// is stretched to the widget's size, or drawn at its natural size while the
// widget takes its size from the image (the default); with nine-slicing on
// it stretches by cap insets instead of scaling.

#include "ui/Widget.h"

#include <string>

namespace cc::ui {

class Scale9Sprite;

class ImageView : public Widget {
public:
    ImageView();
    ~ImageView() override;

    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    // The object factory's maker: create().
    static Ref* createInstance();

    // Loads a new image; an empty name, or the name and type already shown,
    // does nothing.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // The shown part of the source image (nine-slicing off only); not kept
    // by clones.
    void setTextureRect(const Rect& rect);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    void onSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    void imageTextureScaleChangedWithSize();

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer = nullptr;
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
};

} // namespace cc::ui
