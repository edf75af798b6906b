#pragma once
// Receives the results of a package asset updater on the main thread. Every
// method is optional.

namespace cc {
namespace extension {

class AssetsManagerDelegateProtocol {
public:
    virtual ~AssetsManagerDelegateProtocol() { }
    // 0 the package file cannot be created, 1 network failure, 2 no new
    // version, 3 the package cannot be unpacked.
    virtual void onError(int errorCode) { (void)errorCode; }
    // Whole percents of the package download.
    virtual void onProgress(int percent) { (void)percent; }
    virtual void onSuccess() { }
};

} // namespace extension
} // namespace cc
