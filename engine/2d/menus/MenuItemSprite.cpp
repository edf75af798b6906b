/*
 * Shows one of up to three child nodes according to the item's state, holding each both as a child
 * and through a retained slot pointer. The image setters pass through replaceImage, which moves
 * ownership and roles, and then updateImagesVisibility picks the node to show from _enabled. Touch
 * feedback goes through selected and unselected, which switch visibility directly without touching
 * the slots. The image-file and sprite-frame variants only build sprites and hand them to the same
 * setters, so the ownership rules live in one place.
 */
#include "2d/menus/MenuItemSprite.h"

#include "2d/Sprite.h"
#include "base/Log.h"

namespace cc {

// ---- MenuItemSprite ----

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite)
{
    return create(normalSprite, selectedSprite, disabledSprite, ccMenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, const ccMenuCallback& callback)
{
    return create(normalSprite, selectedSprite, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const ccMenuCallback& callback)
{
    return createWith<MenuItemSprite>([&](MenuItemSprite* item) {
        return item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
    });
}

// Gives back the slot references taken in replaceImage; the references held by the child list are
// separate and are not dropped here.
MenuItemSprite::~MenuItemSprite()
{
    for (Node* image : {_normalImage, _selectedImage, _disabledImage})
        if (image)
            image->release();
}

// Succeeds even when images are missing or refused, leaving those slots empty. If the same node is
// given as normal and selected, the second setter ignores it, and selected() then keeps the normal
// image on show.
bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const ccMenuCallback& callback)
{
    initWithCallback(callback);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    // setNormalImage returns early for an image already held, so the size is taken here as well.
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Each refusal returns before anything is changed, so the slot keeps its old image. With A as
// normal and B as selected, setting B as normal empties the selected slot, gives B the normal tag,
// stores it in the normal slot, and then removes and releases A.
void MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag)
{
    if (image && image->getParent() && image->getParent() != this) {
        log("MenuItemSprite: the image belongs to another node");
        return;
    }
    // The item itself or one of its ancestors cannot be its child; held
    // here it would never be freed (and shown or hidden as an image).
    for (Node* n = this; image && n; n = n->getParent()) {
        if (n == image) {
            log("MenuItemSprite: the image holds this item");
            return;
        }
    }
    // Read before the slot is overwritten, since the old image is removed only after the new one
    // is in place.
    Node* old = slot;
    if (image) {
        // The new slot's reference is taken before a former role gives up its own, so the image
        // keeps a slot reference throughout the change.
        image->retain();
        if (image->getParent() == this) {
            // Already one of this item's images: it changes role.
            for (Node** other : {&_normalImage, &_selectedImage, &_disabledImage}) {
                if (*other == image) {
                    *other = nullptr;
                    image->release();
                }
            }
            image->setTag(tag);
        } else {
            addChild(image, 0, tag);
        }
        // The image's corner, not its middle, then lies at its position, in line with the item's
        // own rectangle.
        image->setAnchorPoint(Vec2::ZERO);
    }
    slot = image;
    if (old && old != image) {
        // The slot's reference keeps the old image alive while it leaves the child list, so it is
        // released last.
        removeChild(old, true);
        old->release();
    }
}

// Null empties the slot and makes the size zero. After a refusal the size and visibility are
// computed again from the image still held.
void MenuItemSprite::setNormalImage(Node* image)
{
    if (image == _normalImage)
        return;
    replaceImage(_normalImage, image, NORMAL_TAG);
    setContentSize(_normalImage ? _normalImage->getContentSize() : Size::ZERO);
    updateImagesVisibility();
}

// The normal image is not accepted here because moving it would leave the normal slot empty. The
// disabled image is accepted and changes role, which empties the disabled slot.
void MenuItemSprite::setSelectedImage(Node* image)
{
    if (image == _normalImage || image == _selectedImage)
        return;
    replaceImage(_selectedImage, image, SELECTED_TAG);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (image == _normalImage || image == _disabledImage)
        return;
    replaceImage(_disabledImage, image, DISABLED_TAG);
    updateImagesVisibility();
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    // Without a normal image no visibility changes, even if a selected image is held.
    if (!_normalImage)
        return;
    if (_disabledImage)
        _disabledImage->setVisible(false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        // With no selected image the normal one stays on show, so the item does not vanish under
        // the finger.
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    if (!_normalImage)
        return;
    _normalImage->setVisible(true);
    if (_selectedImage)
        _selectedImage->setVisible(false);
    if (_disabledImage)
        _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled)
{
    // Setting the same state again must not reach updateImagesVisibility, which would hide the
    // selected image during a touch.
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// Falls back to the normal image when the item is disabled but has no disabled image. The selected
// image is hidden in either state, so a change of image or enabled state during a touch ends the
// selected look.
void MenuItemSprite::updateImagesVisibility()
{
    const bool showDisabled = !_enabled && _disabledImage;
    if (_normalImage)
        _normalImage->setVisible(!showDisabled);
    if (_selectedImage)
        _selectedImage->setVisible(false);
    if (_disabledImage)
        _disabledImage->setVisible(showDisabled);
}

// ---- MenuItemImage ----

MenuItemImage* MenuItemImage::create()
{
    return createWith<MenuItemImage>([](MenuItemImage* item) { return item->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage)
{
    return create(normalImage, selectedImage, "", ccMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, ccMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const ccMenuCallback& callback)
{
    return create(normalImage, selectedImage, "", callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const ccMenuCallback& callback)
{
    return createWith<MenuItemImage>([&](MenuItemImage* item) {
        return item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    });
}

// Gives an item with no images, ready for the sprite-frame setters.
bool MenuItemImage::init()
{
    return initWithNormalImage("", "", "", ccMenuCallback());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const ccMenuCallback& callback)
{
    // An empty name is not passed to Sprite::create, so an unused image costs no load attempt.
    auto load = [](const std::string& file) -> Node* { return file.empty() ? nullptr : Sprite::create(file); };
    return initWithNormalSprite(load(normalImage), load(selectedImage), load(disabledImage), callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    // A null frame clears the normal image, which also makes the item's size zero.
    setNormalImage(frame ? Sprite::createWithSpriteFrame(frame) : nullptr);
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(frame ? Sprite::createWithSpriteFrame(frame) : nullptr);
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(frame ? Sprite::createWithSpriteFrame(frame) : nullptr);
}

} // namespace cc
