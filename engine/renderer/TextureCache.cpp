#include "renderer/TextureCache.h"

#include "renderer/RenderContext.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace cc {

namespace {

std::string fullPathOf(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    return files ? files->fullPathForFilename(path) : std::string();
}

// The most names whose failure is remembered; past it nothing more is logged.
const size_t kMaxReportedNames = 4096;

// One log line for a file that cannot be made a texture, the first time
// that name fails (a game retrying a missing picture every frame logs once).
// Called from the loader thread too.
void reportTextureFailure(const std::string& name, const std::string& reason)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (reported.size() >= kMaxReportedNames || !reported.insert(name).second)
            return;
    }
    log("cannot load texture \"%s\": %s", name.c_str(), reason.c_str());
}

// Why the file at fullpath gave no image (the decoders log the details).
std::string imageFailureReason(const std::string& fullpath, const Image* image)
{
    struct stat st;
    if (fullpath.empty())
        return "no file name";
    if (::stat(fullpath.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return strerror(errno);
        std::string where;
        if (fullpath[0] != '/') {
            if (FileUtils* files = FileUtils::getInstance()) {
                // Relative search paths are folders of the bundle.
                for (const std::string& path : files->getSearchPaths())
                    where += (where.empty() ? "" : ", ") + (path.empty() || path[0] != '/' ? HostPaths::bundleDirectory() + path : path);
            }
        }
        return where.empty() ? "file not found" : "file not found (searched " + where + ")";
    }
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    if (::access(fullpath.c_str(), R_OK) != 0)
        return std::string("cannot read it: ") + strerror(errno);
    if (st.st_size == 0)
        return "the file is empty";
    static const char* const formats[] = {"JPEG", "PNG", "TIFF", "WebP", "PVR", "ETC", "S3TC", "ATITC", "TGA"};
    int type = image ? int(image->getFileType()) : -1;
    if (type >= 0 && type < int(sizeof formats / sizeof formats[0]))
        return std::string("damaged or unsupported ") + formats[type] + " data";
    return "not an image format this engine reads (PNG, JPEG, TIFF, WebP, PVR, ETC, S3TC, ATITC, TGA)";
}

} // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache()
{
    // The loader thread must not outlive the queues it works on.
    waitForQuit();
    std::deque<AsyncStruct*> results;
    {
        std::lock_guard<std::mutex> lock(_asyncMutex);
        results.swap(_resultQueue);
        _filesInFlight.clear();
    }
    for (AsyncStruct* result : results) {
        if (result->image)
            result->image->release();
        delete result;
    }
    if (_scheduler) {
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    for (auto& entry : _textures)
        entry.second->release();
}

std::string TextureCache::getDescription() const
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
    return buf;
}

namespace {
// A decoded image is the loader's own until it is dropped (nothing else has
// seen it): it goes at once, even inside a release span, so one call that
// loads many files holds one image at a time. Should something have taken
// it up meanwhile, the usual release applies.
void dropImage(Image* image)
{
    if (image->getReferenceCount() == 1 && image->_luaID == 0)
        delete image;
    else
        image->release();
}
} // namespace

Texture2D* TextureCache::addImage(const std::string& path)
{
    const std::string fullpath = fullPathOf(path);
    if (fullpath.empty()) {
        reportTextureFailure(path, "no file name");
        return nullptr;
    }
    auto found = _textures.find(fullpath);
    if (found != _textures.end())
        return found->second;

    Image* image = new Image();
    if (!image->initWithImageFile(fullpath)) {
        reportTextureFailure(path, imageFailureReason(fullpath, image));
        dropImage(image);
        return nullptr;
    }
    Texture2D* texture = new Texture2D();
    if (texture->initWithImage(image)) {
        _textures.emplace(fullpath, texture);
    } else {
        // Null rather than the unmade texture, which nobody would own.
        reportTextureFailure(path, "the GL texture could not be made of it");
        texture->release();
        texture = nullptr;
    }
    dropImage(image);
    return texture;
}

Texture2D* TextureCache::addImageWithKey(Image* image, const std::string& key)
{
    auto found = _textures.find(key);
    if (found != _textures.end())
        return found->second;
    if (!image)
        return nullptr;
    Texture2D* texture = new Texture2D();
    // An unmade texture is not cached under the key but refused.
    if (!texture->initWithImage(image)) {
        log("TextureCache: could not make a texture for key \"%s\"", key.c_str());
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    // The cache keeps the first reference; the caller may use this one
    // until the frame ends.
    texture->retain();
    texture->autorelease();
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    const std::string fullpath = fullPathOf(path);
    auto found = _textures.find(fullpath);
    if (found != _textures.end()) {
        if (callback)
            callback(found->second);
        return;
    }

    // A thread that was never started, or stopped by waitForQuit, starts now.
    if (!_loadingThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_asyncMutex);
            _needQuit = false;
        }
        _loadingThread = std::thread(&TextureCache::loadImage, this);
    }

    if (_asyncRefCount == 0 && !_scheduler) {
        Scheduler* scheduler = RenderContext::getInstance()->getScheduler();
        if (scheduler) {
            scheduler->retain();
            _scheduler = scheduler;
            _scheduler->schedule(CC_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this, 0.0f, false);
        } else {
            log("TextureCache: no scheduler; \"%s\" will not be delivered", fullpath.c_str());
        }
    }
    ++_asyncRefCount;

    AsyncStruct* request = new AsyncStruct();
    request->filename = fullpath;
    request->callback = callback;
    {
        std::lock_guard<std::mutex> lock(_asyncMutex);
        ++_filesInFlight[fullpath].requests;
        _requestQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

void TextureCache::loadImage()
{
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_asyncMutex);
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            if (_needQuit)
                return;
            // The request stays queued while it is decoded, so that
            // unbindImageAsync still reaches its callback.
            request = _requestQueue.front();
            FileState& state = _filesInFlight[request->filename];
            if (!state.decodeClaimed) {
                state.decodeClaimed = true;
                request->decodes = true;
            }
        }

        Image* image = nullptr;
        bool decoded = false;
        if (request->decodes) {
            // Even a failed image goes to the main thread (objects are
            // destroyed there only), where its callback hears null and the
            // request is counted done, instead of being dropped silently
            // with the per-frame callback left scheduled for ever.
            image = new Image();
            decoded = image->initWithImageFileThreadSafe(request->filename);
            if (!decoded)
                reportTextureFailure(request->filename, imageFailureReason(request->filename, image));
        }

        std::lock_guard<std::mutex> lock(_asyncMutex);
        request->image = image;
        request->decoded = decoded;
        _requestQueue.pop_front();
        _resultQueue.push_back(request);
        // Counted once the result is queued: every request before it is too.
        if (request->decodes)
            ++_asyncDecodeCount;
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/)
{
    AsyncStruct* result = nullptr;
    {
        std::lock_guard<std::mutex> lock(_asyncMutex);
        if (_resultQueue.empty())
            return;
        result = _resultQueue.front();
        _resultQueue.pop_front();
        auto state = _filesInFlight.find(result->filename);
        if (state != _filesInFlight.end() && --state->second.requests <= 0)
            _filesInFlight.erase(state);
    }

    // The callback may drop the last outside reference to the cache.
    retain();

    Texture2D* texture = nullptr;
    auto found = _textures.find(result->filename);
    if (found != _textures.end()) {
        // Loaded meanwhile (by an earlier request or synchronously).
        texture = found->second;
    } else if (result->image && result->decoded) {
        Texture2D* created = new Texture2D();
        if (created->initWithImage(result->image)) {
            _textures.emplace(result->filename, created);
            created->retain();
            created->autorelease();
            texture = created;
        } else {
            reportTextureFailure(result->filename, "the GL texture could not be made of it");
            created->release();
        }
    }
    if (result->image)
        dropImage(result->image);
    result->image = nullptr;

    if (result->callback)
        result->callback(texture);
    delete result;

    if (--_asyncRefCount <= 0) {
        _asyncRefCount = 0;
        if (_scheduler) {
            _scheduler->unschedule(CC_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
            _scheduler->release();
            _scheduler = nullptr;
        }
    }
    release();
}

void TextureCache::unbindImageAsync(const std::string& filename)
{
    const std::string fullpath = fullPathOf(filename);
    // Every request for the file loses its callback, still waiting or decoded,
    // not only the first decoded one: the caller may be gone when the others
    // arrive.
    std::lock_guard<std::mutex> lock(_asyncMutex);
    for (AsyncStruct* request : _requestQueue) {
        if (request->filename == fullpath)
            request->callback = nullptr;
    }
    for (AsyncStruct* result : _resultQueue) {
        if (result->filename == fullpath)
            result->callback = nullptr;
    }
}

void TextureCache::unbindAllImageAsync()
{
    // Waiting requests too, for the same reason as above.
    std::lock_guard<std::mutex> lock(_asyncMutex);
    for (AsyncStruct* request : _requestQueue)
        request->callback = nullptr;
    for (AsyncStruct* result : _resultQueue)
        result->callback = nullptr;
}

void TextureCache::waitForQuit()
{
    {
        std::lock_guard<std::mutex> lock(_asyncMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_all();
    if (_loadingThread.joinable())
        _loadingThread.join();

    // Requests the thread never started are dropped without a callback.
    std::deque<AsyncStruct*> dropped;
    {
        std::lock_guard<std::mutex> lock(_asyncMutex);
        dropped.swap(_requestQueue);
        for (AsyncStruct* request : dropped) {
            auto state = _filesInFlight.find(request->filename);
            if (state != _filesInFlight.end() && --state->second.requests <= 0)
                _filesInFlight.erase(state);
        }
    }
    for (AsyncStruct* request : dropped)
        delete request;
    _asyncRefCount -= static_cast<int>(dropped.size());
    if (_asyncRefCount <= 0) {
        _asyncRefCount = 0;
        if (_scheduler) {
            _scheduler->unschedule(CC_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
            _scheduler->release();
            _scheduler = nullptr;
        }
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto found = _textures.find(key);
    if (found == _textures.end())
        found = _textures.find(fullPathOf(key));
    return found == _textures.end() ? nullptr : found->second;
}

bool TextureCache::reloadTexture(const std::string& fileName)
{
    const std::string fullpath = fullPathOf(fileName);
    if (fullpath.empty())
        return false;
    auto found = _textures.find(fullpath);
    if (found == _textures.end())
        return addImage(fileName) != nullptr;

    Image* image = new Image();
    const bool ok = image->initWithImageFile(fullpath) && found->second->initWithImage(image);
    dropImage(image);
    return ok;
}

void TextureCache::removeAllTextures()
{
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            it->second->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto found = _textures.find(key);
    if (found == _textures.end())
        found = _textures.find(fullPathOf(key));
    if (found == _textures.end())
        return;
    found->second->release();
    _textures.erase(found);
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    uint64_t totalBytes = 0;
    char buf[4096];
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const unsigned int bpp = texture->getBitsPerPixelForFormat();
        const uint64_t bytes = static_cast<uint64_t>(texture->getPixelsWide()) *
                               static_cast<uint64_t>(texture->getPixelsHigh()) * bpp / 8;
        totalBytes += bytes;
        std::snprintf(buf, sizeof(buf), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()),
                      static_cast<unsigned long>(texture->getPixelsWide()),
                      static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                      static_cast<unsigned long>(bytes / 1024));
        info += buf;
    }
    std::snprintf(buf, sizeof(buf), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(static_cast<float>(totalBytes) / (1024.0f * 1024.0f)));
    info += buf;
    return info;
}

} // namespace cc
