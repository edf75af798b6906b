#pragma once
// Maps image files to the textures made from them, so that each file is
// decoded and uploaded once.
//
// Loading is synchronous (addImage) or asynchronous (addImageAsync): a
// loader thread decodes the requested files in request order, and a
// per-frame callback on the director's scheduler turns one decoded image per
// frame into a texture and calls the requester back on the main thread.
// Every asynchronous request is finished exactly once: with its texture, the
// texture already cached for its file, or null when the file could not be
// decoded or uploaded. Requests for a file that is already queued or being
// decoded share that one decode.
//
// Threads: every public operation runs on the main (GL) thread. The loader
// thread only reads files and decodes images; it shares the request and
// result queues with the main thread under one mutex and sleeps on a
// condition variable with a predicate, so wake-ups are never lost and
// waitForQuit returns after at most the decode in progress.

#include "base/Ref.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace cc {

class Image;
class Scheduler;
class Texture2D;

class TextureCache : public Ref {
public:
    TextureCache();
    // Stops the loader thread when it still runs, drops the queued requests
    // without calling them back and releases every texture.
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The texture cached under the file's full path, or the file decoded
    // and uploaded now and cached there. Null when the path resolves to
    // nothing, the file cannot be decoded or the upload fails (nothing is
    // cached then). The cache owns the reference.
    Texture2D* addImage(const std::string& path);
    // The texture cached under exactly key, or a new one from the image
    // cached under key. Null when the upload fails.
    Texture2D* addImageWithKey(Image* image, const std::string& key);
    Texture2D* addImage(Image* image, const std::string& key) { return addImageWithKey(image, key); }

    // Calls back at once when the file's texture is cached; otherwise queues
    // the file for the loader thread, and the callback (which may be empty)
    // runs on the main thread from a later scheduler update.
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Empties the callbacks of the requests for that file, waiting or
    // decoded: their textures are still made and cached.
    virtual void unbindImageAsync(const std::string& filename);
    virtual void unbindAllImageAsync();

    // The texture under key, else under the full path of key, else null.
    Texture2D* getTextureForKey(const std::string& key) const;

    // Decodes the file again into the cached texture (or loads it when
    // nothing is cached). False when the path is empty or decoding or the
    // upload fails.
    bool reloadTexture(const std::string& fileName);

    void removeAllTextures();
    // Releases every texture that only the cache holds.
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    // One line per texture and a total line.
    std::string getCachedTextureInfo() const;

    // Stops the loader thread and joins it. Requests it has not started are
    // dropped and never called back; results already decoded are still
    // delivered by the per-frame callback. Safe to call more than once.
    void waitForQuit();

    // Files the loader thread has decoded (or failed to) and queued for the
    // main thread so far, with every request before them (tests).
    unsigned int getAsyncDecodeCount() const { return _asyncDecodeCount.load(); }
    // Asynchronous requests not yet called back.
    int getAsyncPendingCount() const { return _asyncRefCount; }

private:
    struct AsyncStruct {
        std::string filename;
        std::function<void(Texture2D*)> callback;
        // Set by the loader: whether this request carries the decode of its
        // file (the others follow the first request for the file).
        bool decodes = false;
        // The decoded image (null when the decode failed or belongs to an
        // earlier request). Images are released on the main thread only.
        Image* image = nullptr;
        bool decoded = false;
    };

    void loadImage();
    void addImageAsyncCallBack(float dt);
    void stopLoaderThread();

    // Guards everything below that the loader thread touches.
    mutable std::mutex _asyncMutex;
    std::condition_variable _sleepCondition;
    std::thread _loadingThread;
    std::deque<AsyncStruct*> _requestQueue;
    std::deque<AsyncStruct*> _resultQueue;
    // Files with a request queued or decoded but not yet finished, with the
    // number of such requests and whether one of them carries the decode.
    struct FileState {
        int requests = 0;
        bool decodeClaimed = false;
    };
    std::unordered_map<std::string, FileState> _filesInFlight;
    bool _needQuit = false;

    std::atomic<unsigned int> _asyncDecodeCount{0};

    // Main thread only.
    int _asyncRefCount = 0;
    Scheduler* _scheduler = nullptr; // retained while the per-frame callback is scheduled
    std::unordered_map<std::string, Texture2D*> _textures;
};

} // namespace cc
