#pragma once
// The placeholder node of a nested builder document: holds the nested
// document's root until the reader puts that root in the placeholder's place.

#include "2d/Node.h"

namespace ccb {

class CCBFile : public cc::Node {
public:
    static CCBFile* create();

    CCBFile();
    ~CCBFile() override;

    cc::Node* getCCBFileNode() const { return _ccbFileNode; }
    // Retains the new root and releases the one held before (null allowed).
    void setCCBFileNode(cc::Node* node);

private:
    cc::Node* _ccbFileNode = nullptr;
};

} // namespace ccb
