#pragma once
// The keyframes of one property of one node within one builder timeline; also
// the callback and sound channels of a timeline.

#include "base/Ref.h"
#include "base/Vector.h"
#include "builder/CCBKeyframe.h"

#include <string>

namespace ccb {

class CCBSequenceProperty : public cc::Ref {
public:
    CCBSequenceProperty();
    ~CCBSequenceProperty() override;

    virtual bool init();

    const char* getName() const { return _name.c_str(); }
    void setName(const char* name) { _name = name ? name : ""; }

    // The property type number of the file (0 for channels).
    int getType() const { return _type; }
    void setType(int type) { _type = type; }

    // Keyframes in file order (ascending time); callers append to it.
    cc::Vector<CCBKeyframe*>& getKeyframes() { return _keyframes; }

private:
    std::string _name;
    int _type = 0;
    cc::Vector<CCBKeyframe*> _keyframes;
};

} // namespace ccb
