/*
 * Loads armature config files, either at once or through one background thread, and holds helpers
 * for cleaning up decoded values. A parse fills an ArmatureParseContext with staged records, which
 * commit hands to the data manager and discard drops. An asynchronous request passes from the main
 * thread through the request queue to loadData, and its context returns through the result queue
 * to addDataAsyncCallBack, which loads sprite sheets and reports progress. The counters, the
 * scheduler and the list of loaded paths are used without a lock, so they belong to the main
 * thread.
 */
#include "studio/DataReaderHelper.h"

#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/DataReaderHelperInternal.h"
#include "studio/DictionaryHelper.h"

#include "base/Log.h"
#include "director/Director.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ccs {

namespace {

DataReaderHelper* s_reader = nullptr;

// Keeps the trailing slash so that a file stem can be appended directly: "a/b/c.xml" gives "a/b/",
// and a bare "c.xml" gives an empty string.
std::string basePathOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The result includes the dot, and only the last dot counts: "a.b.csb" gives ".csb". A dot in a
// folder name of an extensionless path yields something like ".v2/file", which matches no format.
std::string extensionOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

} // namespace

// ---- helpers shared by the three forms ----------------------------------

namespace reader {

// A plain truncation towards zero, except that NaN gives 0 and values beyond int saturate instead of being undefined.
int clampToInt(double value)
{
    // NaN is the one value unequal to itself. It has to be caught first, because it would fail
    // both range tests below and reach the cast, which is undefined for it.
    if (!(value == value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// Converting a double beyond the largest finite float is undefined, so such values become infinity
// of the same sign. NaN fails both comparisons and passes through the cast as NaN.
float toFloat(double value)
{
    if (value > double(3.402823466e38f))
        return HUGE_VALF;
    if (value < -double(3.402823466e38f))
        return -HUGE_VALF;
    return float(value);
}

int parseInt(const char* text)
{
    if (!text)
        return 0;
    // Parsing stops at the first character that is not a digit, so "12px" gives 12 and text
    // without a number gives 0. strtoll saturates at its own limits, so even a very long number
    // still clamps to the proper end of int.
    const long long value = std::strtoll(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

void unwrapSkews(MovementBoneData* movementBone)
{
    // From the last keyframe down: a jump of more than half a turn to the
    // next keyframe moves the earlier one by a whole turn, so corrections
    // accumulate towards the start.
    auto& frames = movementBone->frames;
    // The signed index matters: an empty list starts at -1 and a single keyframe at 0, so neither
    // enters the loop.
    for (ssize_t j = frames.size() - 1; j > 0; --j) {
        FrameData* next = frames.at(j);
        FrameData* prev = frames.at(j - 1);
        const double dx = double(next->skewX) - double(prev->skewX);
        // With skews 3.0, 3.1, -3.1 the last step is -6.2, so the middle frame becomes 3.1 - 2π =
        // -3.18. The first pair then differs by -6.18, and the first frame becomes -3.28. Each
        // step is now under half a turn.
        if (dx < -M_PI || dx > M_PI)
            prev->skewX = toFloat(double(prev->skewX) + (dx > 0 ? 2 * M_PI : -2 * M_PI));
        const double dy = double(next->skewY) - double(prev->skewY);
        if (dy < -M_PI || dy > M_PI)
            prev->skewY = toFloat(double(prev->skewY) + (dy > 0 ? 2 * M_PI : -2 * M_PI));
    }
}

// Extends the movement to its full duration by repeating the last keyframe there. A bone without
// keyframes stays empty, since there is nothing to repeat.
void appendClosingFrame(MovementBoneData* movementBone)
{
    if (movementBone->frames.empty())
        return;
    FrameData* closing = new FrameData();
    closing->copy(movementBone->frames.back());
    // Set after the copy, so that the index taken from the last keyframe does not replace it.
    closing->frameIndex = clampToInt(movementBone->duration);
    movementBone->addFrameData(closing);
    closing->release();
}

int easingParamsNeeded(int tweenEasing)
{
    // What the curve reads: the custom curve four control points, the
    // elastic curves their period.
    if (tweenEasing == cc::TweenCurves::CUSTOM_EASING)
        return 8;
    // The range test relies on the elastic easings having consecutive values. A result of 0 means
    // that a parameter list of whatever length is accepted.
    if (tweenEasing >= cc::TweenCurves::ELASTIC_EASE_IN && tweenEasing <= cc::TweenCurves::ELASTIC_EASE_IN_OUT)
        return 1;
    return 0;
}

// The frame's tweenEasing must be set before this call, because it decides how many values are
// required. A custom easing with 6 values is refused (6 < 8), while an elastic one with a single
// value is kept.
void setEasingParams(FrameData* frame, std::vector<float>&& params)
{
    delete[] frame->easingParams;
    // Nulled before the early return, so a refused list leaves the frame without parameters
    // instead of with a dangling pointer.
    frame->easingParams = nullptr;
    // Parameters reach the curve only when they hold as many values as it
    // reads; the count stays 0, as the files' readers always left it.
    if (params.empty() || int(params.size()) < easingParamsNeeded(frame->tweenEasing))
        return;
    frame->easingParams = new float[params.size()];
    std::copy(params.begin(), params.end(), frame->easingParams);
}

} // namespace reader

// ---- the parse context ----------------------------------------------------

ArmatureParseContext::~ArmatureParseContext()
{
    discard();
}

void ArmatureParseContext::stage(ParsedRecord::Kind kind, const std::string& name, cc::Ref* record)
{
    // The order of staging matters: commit adds from front to back, while findArmature searches
    // from the back.
    parsed.push_back(ParsedRecord{kind, name, record});
}

namespace {

// Copies just the armature's name and each bone's name and parent name; nothing else is carried
// over from the source. The source must not be null, and if the data manager owns it, the caller
// must hold the data-manager mutex.
ArmatureData* copyBoneParents(const ArmatureData* source)
{
    ArmatureData* copy = new ArmatureData();
    copy->init();
    copy->name = source->name;
    for (const auto& entry : source->bones) {
        BoneData* bone = new BoneData();
        bone->name = entry.second->name;
        bone->parentName = entry.second->parentName;
        copy->addBoneData(bone);
        bone->release();
    }
    return copy;
}

} // namespace

ArmatureData* ArmatureParseContext::findArmature(const std::string& name) const
{
    // Staged records belong to this context alone, so they are searched without the mutex. They
    // come first because the data manager does not have them until commit.
    for (auto it = parsed.rbegin(); it != parsed.rend(); ++it)
        if (it->kind == ParsedRecord::ARMATURE && it->name == name)
            return copyBoneParents(static_cast<ArmatureData*>(it->record));
    // Held until the function returns, so the copy is complete before another thread can remove
    // the stored armature.
    std::lock_guard<std::recursive_mutex> lock(DataReaderHelper::dataManagerMutex());
    const ArmatureData* stored = ArmatureDataManager::getInstance()->getArmatureData(name);
    return stored ? copyBoneParents(stored) : nullptr;
}

void ArmatureParseContext::commit()
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    for (ParsedRecord& entry : parsed) {
        // Taken anew for each record, so main-thread look-ups can run between two adds of a large
        // file instead of waiting for all of them.
        std::lock_guard<std::recursive_mutex> lock(DataReaderHelper::dataManagerMutex());
        switch (entry.kind) {
        case ParsedRecord::ARMATURE:
            manager->addArmatureData(entry.name, static_cast<ArmatureData*>(entry.record), filename);
            break;
        case ParsedRecord::ANIMATION:
            manager->addAnimationData(entry.name, static_cast<AnimationData*>(entry.record), filename);
            break;
        case ParsedRecord::TEXTURE:
            manager->addTextureData(entry.name, static_cast<TextureData*>(entry.record), filename);
            break;
        }
        // Released with the mutex still held, because after the add the main thread can reach the
        // same record through the manager.
        entry.record->release();
        // A null record tells discard that this reference is already gone, so it cannot be
        // released twice.
        entry.record = nullptr;
    }
    parsed.clear();
}

// Can be called repeatedly: the list ends up empty, so the destructor finds nothing left to
// release after a commit or an earlier discard.
void ArmatureParseContext::discard()
{
    for (ParsedRecord& entry : parsed)
        if (entry.record)
            entry.record->release();
    parsed.clear();
}

// ---- the reader -------------------------------------------------------------

DataReaderHelper* DataReaderHelper::getInstance()
{
    // Creation is not synchronised, so the first call has to come from the main thread.
    if (!s_reader)
        s_reader = new DataReaderHelper();
    return s_reader;
}

void DataReaderHelper::purge()
{
    if (!s_reader)
        return;
    DataReaderHelper* reader = s_reader;
    // Cleared before the release, so a getInstance call during teardown makes a new reader instead
    // of returning the dying one. If a callback still holds the old reader, it lives on until that
    // hold ends.
    s_reader = nullptr;
    reader->_configFileList.clear();
    reader->release();
}

std::recursive_mutex& DataReaderHelper::dataManagerMutex()
{
    // Never destroyed: a loader thread may still finish an add while the
    // process exits.
    static std::recursive_mutex* mutex = new std::recursive_mutex();
    return *mutex;
}

// On failure the output is left untouched; addDataFromFileAsync relies on this to keep its XML
// default.
bool DataReaderHelper::formatOfPath(const std::string& path, ConfigFormat* format)
{
    const std::string extension = extensionOf(path);
    if (extension == ".xml")
        *format = ConfigFormat::XML;
    else if (extension == ".json" || extension == ".ExportJson")
        *format = ConfigFormat::JSON;
    else if (extension == ".csb")
        *format = ConfigFormat::BINARY;
    else
        return false;
    return true;
}

DataReaderHelper::DataReaderHelper() = default;

DataReaderHelper::~DataReaderHelper()
{
    // A non-null scheduler means the per-frame step is registered; it must be removed before the
    // object it points to goes away.
    if (_scheduler) {
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    // The loader uses this object's mutexes and queues, so it has to be joined before the members
    // are destroyed.
    stopLoaderThread();
    if (s_reader == this)
        s_reader = nullptr;
}

bool DataReaderHelper::isConfigFileLoaded(const std::string& configFile) const
{
    // Paths are compared as plain text, so two spellings of the same file count as two files.
    return std::find(_configFileList.begin(), _configFileList.end(), configFile) != _configFileList.end();
}

// Forgets the path only; records already in the data manager are not touched.
void DataReaderHelper::removeConfigFile(const std::string& configFile)
{
    auto it = std::find(_configFileList.begin(), _configFileList.end(), configFile);
    if (it != _configFileList.end())
        _configFileList.erase(it);
}

void DataReaderHelper::addDataFromFile(const std::string& filePath)
{
    if (isConfigFileLoaded(filePath))
        return;
    // Recorded before the file is read, so a path with an unknown extension or no content also
    // counts as loaded until removeConfigFile is called.
    _configFileList.push_back(filePath);

    ConfigFormat format;
    if (!formatOfPath(filePath, &format))
        return;

    std::string content;
    {
        // Covers just the file access, so parsing runs without blocking other file users.
        std::lock_guard<std::mutex> lock(_fileMutex);
        ssize_t size = 0;
        unsigned char* bytes =
            cc::FileUtils::getInstance()->getFileData(filePath, format == ConfigFormat::BINARY ? "rb" : "r", &size);
        if (bytes && size > 0)
            content.assign(reinterpret_cast<const char*>(bytes), size_t(size));
        std::free(bytes);
    }

    // The request stays null here, which is how shouldAutoLoadSheets recognises a synchronous
    // load.
    ArmatureParseContext context;
    context.filename = filePath;
    context.baseFilePath = basePathOf(filePath);
    switch (format) {
    case ConfigFormat::XML: addDataFromXML(content, &context); break;
    case ConfigFormat::JSON: addDataFromJson(content, &context); break;
    case ConfigFormat::BINARY:
        addDataFromBinary(reinterpret_cast<const unsigned char*>(content.data()), content.size(), &context);
        break;
    }

    // The sprite sheets the file names.
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // Stems are relative to the config file's folder: for "arm/hero.json" the stem "hero0" loads
    // "arm/hero0.plist" and "arm/hero0.png".
    for (const std::string& stem : context.sheetBases) {
        std::lock_guard<std::mutex> lock(_fileMutex);
        manager->addSpriteFrameFromFile(context.baseFilePath + stem + ".plist", context.baseFilePath + stem + ".png",
                                        context.filename);
    }
}

bool DataReaderHelper::shouldAutoLoadSheets(const ArmatureParseContext* context)
{
    // The request carries the flag as it was when queued, so a later change of the manager's
    // setting does not affect files already waiting.
    if (context->request)
        return context->request->autoLoadSpriteFile;
    return ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
}

// ---- asynchronous loading ---------------------------------------------------

float DataReaderHelper::batchFraction() const
{
    // With 4 requests in the batch and 1 pending the result is 0.75. The two tests on a zero total
    // also keep the division from dividing by zero.
    if (_totalCount == 0 && _pendingCount == 0)
        return 1.0f;
    if (_totalCount == 0)
        return 0.0f;
    return float(_totalCount - _pendingCount) / float(_totalCount);
}

void DataReaderHelper::startLoaderThread()
{
    // Made here, on the main thread, so the loader thread never creates a
    // process-wide object.
    DictionaryHelper::getInstance();
    ArmatureDataManager::getInstance();
    dataManagerMutex();
    // Both queues must exist before the thread starts, because loadData dereferences them without
    // a null test.
    _requestQueue = new std::deque<ArmatureLoadRequest*>();
    _resultQueue = new std::deque<ArmatureParseContext*>();
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _needQuit = false;
    }
    _loadingThread = std::thread(&DataReaderHelper::loadData, this);
}

void DataReaderHelper::stopLoaderThread()
{
    if (_loadingThread.joinable()) {
        {
            // Changing the flag under the sleep mutex means the loader either sees it before
            // waiting or is already waiting when the notification comes.
            std::lock_guard<std::mutex> lock(_sleepMutex);
            _needQuit = true;
        }
        _sleepCondition.notify_one();
        // The loader parses what is still queued before it ends.
        _loadingThread.join();
    }
    // Results the main thread has not taken are dropped without callbacks;
    // their targets are released.
    if (_requestQueue) {
        // The loader has been joined, so the queues can be read here without their mutexes.
        for (ArmatureLoadRequest* request : *_requestQueue) {
            if (request->target)
                request->target->release();
            delete request;
        }
        delete _requestQueue;
        _requestQueue = nullptr;
    }
    if (_resultQueue) {
        for (ArmatureParseContext* context : *_resultQueue) {
            if (context->request && context->request->target)
                context->request->target->release();
            // The context's destructor releases staged records but not its request, so the request
            // is deleted separately.
            delete context->request;
            delete context;
        }
        delete _resultQueue;
        _resultQueue = nullptr;
    }
}

void DataReaderHelper::addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                                            const std::string& filePath, cc::Ref* target, cc::SEL_SCHEDULE selector)
{
    // The selector runs inside this call, not on a later frame. The path is listed as soon as it
    // is queued, so the file itself may still be waiting to be parsed; the fraction is then that
    // of the running batch.
    if (isConfigFileLoaded(filePath)) {
        if (target && selector)
            (target->*selector)(batchFraction());
        return;
    }
    _configFileList.push_back(filePath);

    // The queue pointer doubles as the sign that the loader runs; thread and queues then stay
    // until the reader is destroyed.
    if (!_requestQueue)
        startLoaderThread();

    if (_pendingCount == 0 && !_scheduler) {
        _scheduler = cc::Director::getInstance()->getScheduler();
        _scheduler->retain();
        _scheduler->schedule(CC_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this, 0.0f, false);
    }
    ++_pendingCount;
    ++_totalCount;

    // Balanced after the callback, or in stopLoaderThread if the result is never taken. A null
    // target is allowed: the file loads without a report.
    if (target)
        target->retain();

    ArmatureLoadRequest* request = new ArmatureLoadRequest();
    request->filename = filePath;
    request->baseFilePath = basePathOf(filePath);
    request->target = target;
    request->selector = selector;
    request->autoLoadSpriteFile = ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;

    // Any other extension is parsed as XML.
    ConfigFormat format = ConfigFormat::XML;
    formatOfPath(filePath, &format);
    request->configType = format;
    {
        std::lock_guard<std::mutex> lock(_fileMutex);
        cc::FileUtils* files = cc::FileUtils::getInstance();
        // The resolved path serves the read alone; the request keeps the path as given, so records
        // are filed under the name the caller used.
        const std::string fullPath = files->fullPathForFilename(filePath);
        ssize_t size = 0;
        unsigned char* bytes = files->getFileData(fullPath, format == ConfigFormat::BINARY ? "rb" : "r", &size);
        // A file that could not be read is still queued with empty content, so its result comes
        // back and the pending count can reach 0.
        if (bytes && size > 0)
            request->fileContent.assign(reinterpret_cast<const char*>(bytes), size_t(size));
        std::free(bytes);
    }

    {
        // Released before the sleep mutex is taken below. The loader locks the sleep mutex first
        // and this one inside it, so nesting them the other way round here could deadlock. Once
        // pushed, the request may not be touched here any more.
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue->push_back(request);
    }
    std::lock_guard<std::mutex> lock(_sleepMutex);
    _sleepCondition.notify_one();
}

void DataReaderHelper::loadData()
{
    for (;;) {
        ArmatureLoadRequest* request = nullptr;
        {
            // The emptiness test and the wait happen under the sleep mutex,
            // which the main thread holds to notify: no wake-up is lost.
            std::unique_lock<std::mutex> sleep(_sleepMutex);
            // Loops because a wait can end without a notification; the queue is tested again each
            // time.
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(_requestQueueMutex);
                    if (!_requestQueue->empty()) {
                        request = _requestQueue->front();
                        _requestQueue->pop_front();
                        break;
                    }
                }
                // Tested only once the queue is found empty, so requests queued before the quit
                // are still parsed.
                if (_needQuit)
                    break;
                _sleepCondition.wait(sleep);
            }
        }
        if (!request)
            return;

        ArmatureParseContext* context = new ArmatureParseContext();
        context->request = request;
        context->filename = request->filename;
        context->baseFilePath = request->baseFilePath;
        switch (request->configType) {
        case ConfigFormat::XML: addDataFromXML(request->fileContent, context); break;
        case ConfigFormat::JSON: addDataFromJson(request->fileContent, context); break;
        case ConfigFormat::BINARY:
            addDataFromBinary(reinterpret_cast<const unsigned char*>(request->fileContent.data()),
                              request->fileContent.size(), context);
            break;
        }
        // The text is not needed any more.
        std::string().swap(request->fileContent);

        // The result and the count change under one lock. After the push the context belongs to
        // the main thread and the loader must not use it.
        std::lock_guard<std::mutex> lock(_resultQueueMutex);
        _resultQueue->push_back(context);
        ++_parsedCount;
    }
}

size_t DataReaderHelper::getResultCount()
{
    std::lock_guard<std::mutex> lock(_resultQueueMutex);
    return _resultQueue ? _resultQueue->size() : 0;
}

uint64_t DataReaderHelper::getParsedCount()
{
    // Taking results does not lower this count, and a file whose content added nothing is counted
    // too.
    std::lock_guard<std::mutex> lock(_resultQueueMutex);
    return _parsedCount;
}

void DataReaderHelper::addDataAsyncCallBack(float)
{
    ArmatureParseContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_resultQueueMutex);
        // An empty queue just means the loader is still busy; the step stays scheduled and tries
        // again next frame.
        if (!_resultQueue || _resultQueue->empty())
            return;
        context = _resultQueue->front();
        _resultQueue->pop_front();
    }
    // The progress callback may purge the reader.
    cc::RefHold hold(this);
    ArmatureLoadRequest* request = context->request;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();

    // An explicit sheet needs both paths. Sheets are loaded before the callback, so the target can
    // use them as soon as it is told.
    if (!request->imagePath.empty() && !request->plistPath.empty()) {
        std::lock_guard<std::mutex> lock(_fileMutex);
        manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, context->filename);
    }
    for (const std::string& stem : context->sheetBases) {
        std::lock_guard<std::mutex> lock(_fileMutex);
        manager->addSpriteFrameFromFile(request->baseFilePath + stem + ".plist",
                                        request->baseFilePath + stem + ".png", context->filename);
    }

    --_pendingCount;
    // Computed before the total is reset: the last of 3 results gives (3 - 0) / 3 = 1.
    const float fraction = batchFraction();
    // The batch is usually closed after the callback; closing it first
    // means a request the callback makes starts a new batch instead of
    // being unscheduled with the old one.
    if (_pendingCount == 0) {
        _totalCount = 0;
        if (_scheduler) {
            _scheduler->unschedule(CC_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this);
            _scheduler->release();
            _scheduler = nullptr;
        }
    }
    // Copied out because the request is deleted before the callback runs. By then the context is
    // out of the queue and freed, so a purge inside the callback cannot free it again.
    cc::Ref* target = request->target;
    cc::SEL_SCHEDULE selector = request->selector;
    delete request;
    delete context;
    if (target) {
        if (selector)
            (target->*selector)(fraction);
        target->release();
    }
}

} // namespace ccs
