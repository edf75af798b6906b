#pragma once
// A string drawn with one fixed-size tile per byte from a character-map
// image whose tiles run row by row from a first character. The director's
// statistics display is built from it.

#include "2d/AtlasNode.h"
#include "2d/text/Label.h"

#include <string>

namespace cc {

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    static LabelAtlas* create();
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    static LabelAtlas* create(const std::string& string, const std::string& fntFile);

    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& theString, const std::string& fntFile);

    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }
    void updateAtlasValues() override;
    void updateColor() override;
    std::string getDescription() const override;

    LabelAtlas() = default;

protected:
    std::string _string;
    int _mapStartChar = 0;
};

} // namespace cc
