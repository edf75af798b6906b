/*
 * Creates a PageView and fills it through LayoutReader, whose inherited methods also handle the
 * other forms.
 */
#include "studio/reader/PageViewReader.h"

#include "ui/PageView.h"

namespace ccs {

PageViewReader::PageViewReader() = default;
PageViewReader::~PageViewReader() = default;

PageViewReader* PageViewReader::getInstance()
{
    static PageViewReader* instance = new PageViewReader();
    return instance;
}

cc::Ref* PageViewReader::createInstance()
{
    return getInstance();
}

cc::Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    cc::ui::PageView* pageView = cc::ui::PageView::create();
    // Naming LayoutReader skips virtual dispatch, so a setter override added to this class would
    // not be called here.
    if (pageView)
        LayoutReader::setPropsWithFlatBuffers(pageView, nodeOptions);
    return pageView;
}

} // namespace ccs
