/*
 * Makes placeholder nodes and stores in them the root loaded for their "ccbFile" record; a record
 * of another name, or for a node of another type, goes to the base loader instead.
 */
#include "builder/CCBFileLoader.h"

#include "builder/CCBFile.h"

using cc::Node;

namespace ccb {

CCBFileLoader* CCBFileLoader::create()
{
    return createNodeLoader<CCBFileLoader>();
}

Node* CCBFileLoader::createNode(Node*, CCBReader*)
{
    return CCBFile::create();
}

void CCBFileLoader::applyCCBFileProperty(Node* node, Node* parent, const std::string& propertyName,
                                         Node* ccbFileNode, CCBReader* reader)
{
    auto* placeholder = dynamic_cast<CCBFile*>(node);
    if (placeholder && propertyName == "ccbFile")
        placeholder->setCCBFileNode(ccbFileNode);
    else
        NodeLoader::applyCCBFileProperty(node, parent, propertyName, ccbFileNode, reader);
}

} // namespace ccb
