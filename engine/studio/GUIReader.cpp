#include "studio/GUIReader.h"

#include "base/Data.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/WidgetPropertiesReader.h"
#include "studio/WidgetPropertiesReader0250.h"
#include "studio/reader/WidgetReader.h"
#include "studio/reader/WidgetReaderRegistry.h"
#include "ui/UIRegistry.h"
#include "ui/Widget.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace ccs {

namespace {

GUIReader* s_sharedReader = nullptr;

// Files of a lower version are read by the older property reader.
constexpr int kCurrentGenerationVersion = 250;

// Decimal text to int as atoi reads it, saturating instead of overflowing.
long long uaVersionPart(const std::string& text)
{
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v);
}

// Holds the reader for one read: a script run during it (a custom widget's
// handler) may destroy the instance, which then goes when the read ends.
class UaReadGuard {
public:
    explicit UaReadGuard(cc::Ref* reader)
        : _reader(reader)
    {
        _reader->retain();
    }
    ~UaReadGuard() { _reader->release(); }
    UaReadGuard(const UaReadGuard&) = delete;
    UaReadGuard& operator=(const UaReadGuard&) = delete;

private:
    cc::Ref* _reader;
};

} // namespace

GUIReader* GUIReader::getInstance()
{
    if (!s_sharedReader)
        s_sharedReader = new (std::nothrow) GUIReader();
    return s_sharedReader;
}

void GUIReader::destroyInstance()
{
    // Released, not deleted: a read in progress keeps the reader to its end.
    GUIReader* reader = s_sharedReader;
    s_sharedReader = nullptr;
    if (reader)
        reader->release();
}

GUIReader::GUIReader()
{
    // Static libraries drop self-registering objects: the readers and the
    // widget classes are registered here, by name.
    cc::ObjectFactory::TInfo("WidgetReader", &WidgetReader::createInstance);
    registerWidgetReaderClasses();
    cc::ui::registerWidgetTypes();
}

GUIReader::~GUIReader()
{
    // Released to nothing by a script: the next getInstance makes a new one.
    if (s_sharedReader == this)
        s_sharedReader = nullptr;
    for (auto& entry : _mapObject) {
        if (entry.second)
            entry.second->release();
    }
}

int GUIReader::getVersionInteger(const char* str)
{
    if (!str)
        return 0;
    std::string version = str;
    if (version.length() < 7)
        return 0;

    long long parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const size_t pos = version.find('.');
        parts[i] = uaVersionPart(version.substr(0, pos));
        if (pos == std::string::npos)
            version = version.empty() ? version : version.substr(0, version.length() - 1);
        else
            version = version.substr(pos + 1);
    }
    parts[3] = uaVersionPart(version.substr(0, version.find('.')));

    const long long sum = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

void GUIReader::storeFileDesignSize(const char* fileName, const cc::Size& size)
{
    const std::string name = fileName ? fileName : "";
    _fileDesignSizes[name + "width"] = cc::Value(size.width);
    _fileDesignSizes[name + "height"] = cc::Value(size.height);
}

cc::Size GUIReader::getFileDesignSize(const char* fileName) const
{
    const std::string name = fileName ? fileName : "";
    auto w = _fileDesignSizes.find(name + "width");
    auto h = _fileDesignSizes.find(name + "height");
    if (w == _fileDesignSizes.end() || h == _fileDesignSizes.end())
        return cc::Size(0, 0);
    return cc::Size(w->second.asFloat(), h->second.asFloat());
}

void GUIReader::registerTypeAndCallBack(const std::string& classType, cc::ObjectFactory::Instance ins,
                                        cc::Ref* object, SEL_ParseEvent callBack)
{
    cc::ObjectFactory::TInfo(classType, ins);
    if (object)
        object->retain();
    cc::Ref*& slot = _mapObject[classType];
    if (slot)
        slot->release();
    slot = object;
    _mapParseSelector[classType] = callBack;
}

void GUIReader::registerTypeAndCallBack(const std::string& classType, const cc::ObjectFactory::InstanceFunc& ins,
                                        cc::Ref* object, SEL_ParseEvent callBack)
{
    cc::ObjectFactory::getInstance()->registerType(cc::ObjectFactory::TInfo(classType, ins));
    if (object)
        object->retain();
    cc::Ref*& slot = _mapObject[classType];
    if (slot)
        slot->release();
    slot = object;
    _mapParseSelector[classType] = callBack;
}

static std::string uaDirectoryOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

cc::ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName)
{
    UaReadGuard guard(this);
    const std::string name = fileName ? fileName : "";
    _filePath = uaDirectoryOf(name);
    // The readers' binary scratch values and adapt-to-screen flag belong to
    // one file.
    WidgetReader::beginFile();

    const std::string content = cc::FileUtils::getInstance()->getStringFromFile(name);
    rapidjson::Document doc;
    // A text that does not parse leaves a document without members: every
    // member then reads as its default.
    cc::parseJsonDocument(doc, content);

    // Files without a version, or older than 250, are of the old generation.
    const char* version = DictionaryHelper::getInstance()->getStringValue_json(doc, "version");
    if (!version || getVersionInteger(version) < kCurrentGenerationVersion) {
        WidgetPropertiesReader0250 reader;
        return reader.createWidget(doc, _filePath.c_str(), name.c_str());
    }
    WidgetPropertiesReader0300 reader;
    return reader.createWidget(doc, _filePath.c_str(), name.c_str());
}

cc::ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName)
{
    UaReadGuard guard(this);
    const std::string name = fileName ? fileName : "";
    _filePath = uaDirectoryOf(name);
    // The readers' binary scratch values and adapt-to-screen flag belong to
    // one file.
    WidgetReader::beginFile();

    cc::FileUtils* files = cc::FileUtils::getInstance();
    cc::Data data = files->getDataFromFile(files->fullPathForFilename(name));
    if (data.isNull() || data.getSize() <= 0)
        return nullptr;

    CompactLoader loader;
    if (!loader.bindBuffer(reinterpret_cast<char*>(data.getBytes()), static_cast<size_t>(data.getSize())))
        return nullptr;
    stExpCompactNode* root = loader.getRootNode();
    const int rootType = root ? root->getType(&loader) : kCompactNull;
    if (rootType != kCompactObject && rootType != kCompactArray)
        return nullptr;

    const char* version = "";
    stExpCompactNode* members = root->getChildren(&loader);
    const int count = members ? root->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(members[i].getName(&loader), "version") == 0) {
            version = members[i].getValue(&loader);
            break;
        }
    }
    // The old generation reads JSON only: its binary entry gives nothing.
    if (getVersionInteger(version) < kCurrentGenerationVersion) {
        WidgetPropertiesReader0250 reader;
        return reader.createWidgetFromBinary(&loader, root, name.c_str());
    }
    WidgetPropertiesReader0300 reader;
    return reader.createWidgetFromBinary(&loader, root, name.c_str());
}

} // namespace ccs
