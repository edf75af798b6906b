/*
 * Keeps one retained reference to a nested document's root, swapping it on demand and dropping it
 * when the placeholder itself is destroyed.
 */
#include "builder/CCBFile.h"

namespace ccb {

CCBFile* CCBFile::create()
{
    return cc::createWith<CCBFile>([](CCBFile* file) { return file->init(); });
}

CCBFile::CCBFile() = default;

CCBFile::~CCBFile()
{
    if (_ccbFileNode)
        _ccbFileNode->release();
}

void CCBFile::setCCBFileNode(cc::Node* node)
{
    if (node)
        node->retain();
    if (_ccbFileNode)
        _ccbFileNode->release();
    _ccbFileNode = node;
}

} // namespace ccb
