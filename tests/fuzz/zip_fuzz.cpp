// Zip archives from memory: open, walk every entry, read each one, and look
// an entry up again through a name filter. Bytes are handed back only for
// entries stored or deflated, never for another compression method.

#include "FuzzSupport.h"

#include "base/ZipUtils.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    cc::ZipFile* zip = cc::ZipFile::createWithBuffer(data, size);
    if (!zip)
        return 0;
    std::string first;
    int entries = 0;
    for (std::string name = zip->getFirstFilename(); !name.empty() && entries < 64;
         name = zip->getNextFilename(), ++entries) {
        if (first.empty())
            first = name;
        ssize_t length = -1;
        unsigned char* bytes = zip->getFileData(name, &length);
        if (bytes ? length < 0 : length != 0)
            std::abort();
        if (bytes && !cc::ZipUtils::isSupportedZipMethod(unsigned(zip->getEntryMethod(name))))
            std::abort();
        if (bytes && length > 0) {
            volatile unsigned char edge = bytes[0] ^ bytes[length - 1];
            (void)edge;
        }
        std::free(bytes);
    }
    if (!first.empty() && zip->setFilter(first.substr(0, first.size() / 2))) {
        ssize_t length = 0;
        std::free(zip->getFileData(first, &length));
    }
    delete zip;
    return 0;
}
