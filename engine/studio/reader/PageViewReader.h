#pragma once
// The reader of page views in UI and node files: read exactly as a panel
// (see LayoutReader), in every form; only the widget made differs.

#include "studio/reader/LayoutReader.h"

namespace ccs {

class PageViewReader : public LayoutReader {
public:
    PageViewReader();
    ~PageViewReader() override;

    // The shared reader, made on first use and never destroyed.
    static PageViewReader* getInstance();
    // The object factory's maker: the shared reader.
    static cc::Ref* createInstance();

    cc::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace ccs
