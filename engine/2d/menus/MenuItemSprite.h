#pragma once
// Menu items that show one of up to three nodes: normal, selected and
// disabled. MenuItemImage builds those nodes as sprites from image files or
// sprite frames.

#include "2d/menus/MenuItem.h"

namespace cc {

class SpriteFrame;

class MenuItemSprite : public MenuItem {
public:
    // Child tags of the three images.
    static constexpr int NORMAL_TAG = 1;
    static constexpr int SELECTED_TAG = 2;
    static constexpr int DISABLED_TAG = 3;

    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite = nullptr);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, const ccMenuCallback& callback);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const ccMenuCallback& callback);

    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const ccMenuCallback& callback);

    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }
    // The item takes the normal image's size (zero without one).
    void setNormalImage(Node* image);
    // Giving the normal image, or the image already held, changes nothing.
    // An image of another parent, the item itself or one of its ancestors
    // is refused (all three setters).
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    virtual void updateImagesVisibility();

    MenuItemSprite() = default;
    ~MenuItemSprite() override;

protected:
    // Puts `image` in `slot` as the child with `tag`, taking it from another
    // role of this item when it holds one, and removes the slot's old image.
    void replaceImage(Node*& slot, Node* image, int tag);

    // Children of the item, also retained here.
    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const ccMenuCallback& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const ccMenuCallback& callback);

    bool init() override;
    // An empty name, or a file that does not load, gives no image.
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const ccMenuCallback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
};

} // namespace cc
