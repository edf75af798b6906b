#pragma once
// Loader of "CCBFile": the placeholder of a nested document, holding the
// nested root that its "ccbFile" record loads.

#include "builder/NodeLoader.h"

namespace ccb {

class CCBFileLoader : public NodeLoader {
public:
    static CCBFileLoader* create();

protected:
    cc::Node* createNode(cc::Node* parent, CCBReader* reader) override;
    // "ccbFile"
    void applyCCBFileProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                              cc::Node* ccbFileNode, CCBReader* reader) override;
};

} // namespace ccb
