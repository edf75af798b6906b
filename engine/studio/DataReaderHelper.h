#pragma once
// Armature config files: XML (".xml"), JSON (".json", ".ExportJson") and
// compact binary JSON (".csb"), read into the armature records and added to
// the armature data manager under the config file's name. A file is read at
// most once until it is removed again.
//
// Loading is synchronous (addDataFromFile) or asynchronous
// (addDataFromFileAsync): the main thread reads the file and queues it, one
// loader thread parses it and adds the records to the data manager, and a
// per-frame callback on the director's scheduler takes one result per frame,
// loads the sprite sheets the file names and reports the batch's progress.
//
// Threads: the public operations run on the main thread, except the parsers
// (addDataFrom{XML,Json,Binary} and the decoders), which the loader thread
// runs too. Every operation of the data manager takes dataManagerMutex(),
// so main-thread look-ups never race the loader's adds.

#include "base/RapidJson.h"
#include "base/Ref.h"
#include "base/Scheduler.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace ccs {

class ArmatureData;
class BaseData;
class BoneData;
class DisplayData;
class AnimationData;
class MovementData;
class MovementBoneData;
class FrameData;
class TextureData;
class ContourData;
class CompactLoader;
struct stExpCompactNode;

// The form of a config file, by its extension.
enum class ConfigFormat { XML = 0, JSON = 1, BINARY = 2 };

// One queued asynchronous load; made and read on the main thread, parsed on
// the loader thread.
struct ArmatureLoadRequest {
    std::string filename;
    std::string fileContent;
    ConfigFormat configType = ConfigFormat::XML;
    std::string baseFilePath;
    cc::Ref* target = nullptr; // retained while the request lives
    cc::SEL_SCHEDULE selector = nullptr;
    bool autoLoadSpriteFile = false;
    std::string imagePath;
    std::string plistPath;
};

// A record decoded from a file, handed to the data manager once the whole
// file has been read (a broken file adds nothing).
struct ParsedRecord {
    enum Kind { ARMATURE, ANIMATION, TEXTURE };
    Kind kind;
    std::string name;
    cc::Ref* record; // one reference, owned until handed over
};

// One file being parsed.
struct ArmatureParseContext {
    ArmatureLoadRequest* request = nullptr; // set for an asynchronous load
    std::deque<std::string> sheetBases;     // sprite-sheet stems of an asynchronous load
    float contentScale = 0;
    std::string filename;
    std::string baseFilePath;
    float toolVersion = 0;
    float currentDataVersion = 0;
    // What the file brought so far, in decoding order.
    std::vector<ParsedRecord> parsed;

    ArmatureParseContext() = default;
    ArmatureParseContext(const ArmatureParseContext&) = delete;
    ArmatureParseContext& operator=(const ArmatureParseContext&) = delete;
    // Releases what was never handed over.
    ~ArmatureParseContext();
    // Takes over the record's reference.
    void stage(ParsedRecord::Kind kind, const std::string& name, cc::Ref* record);
    // The bone names and parents of the armature of that name this file
    // brought last, else of the data manager's (copied under the
    // data-manager mutex, so that the main thread may unload it meanwhile):
    // a new record the caller releases, or null.
    ArmatureData* findArmature(const std::string& name) const;
    // Hands every staged record to the data manager, in order, each add and
    // the release of the staged reference under the data-manager mutex.
    void commit();
    // Releases the staged records.
    void discard();
};

class DataReaderHelper : public cc::Ref {
public:
    // The process-wide reader, made on first use.
    static DataReaderHelper* getInstance();
    // Forgets every loaded config file and releases the reader; its
    // destructor parses what is still queued, then stops the loader thread.
    // Results not yet handed to the main thread are dropped without
    // callbacks (their targets are released).
    static void purge();

    // The mutex every data-manager operation takes (recursive: a parser
    // holds it around an add and the release of its own reference).
    // Process-wide, so that it outlives the reader and the manager.
    static std::recursive_mutex& dataManagerMutex();

    // The format of a path by its extension (exact, case-sensitive); false
    // for any other extension.
    static bool formatOfPath(const std::string& path, ConfigFormat* format);

    ~DataReaderHelper() override;

    // Synchronous load; a path already loaded is not read again.
    void addDataFromFile(const std::string& filePath);
    // Asynchronous load. The selector is called on the target (retained
    // meanwhile) with the fraction of the current batch completed, one
    // result per frame. An extension that is none of the four is parsed as
    // XML. Explicit image and plist paths are loaded as a sprite sheet when
    // the result is taken.
    void addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                              const std::string& filePath, cc::Ref* target, cc::SEL_SCHEDULE selector);
    // Lets the path be loaded again.
    void removeConfigFile(const std::string& configFile);
    bool isConfigFileLoaded(const std::string& configFile) const;

    // Parse one file's content and add what they decode to the data manager.
    // A document that does not parse, or breaks the format's structure
    // (limits, members read by position), adds nothing and logs a line.
    void addDataFromXML(const std::string& text, ArmatureParseContext* context);
    void addDataFromJson(const std::string& text, ArmatureParseContext* context);
    void addDataFromBinary(const unsigned char* bytes, size_t size, ArmatureParseContext* context);

    // The loader thread's body.
    void loadData();
    // The per-frame step on the main thread while requests are pending.
    void addDataAsyncCallBack(float dt);

    // Batch counters and queue sizes (main thread; tests and progress bars).
    uint64_t getPendingCount() const { return _pendingCount; }
    uint64_t getTotalCount() const { return _totalCount; }
    // Parsed results waiting for the main thread.
    size_t getResultCount();
    // Files parsed by the loader thread since the reader was made.
    uint64_t getParsedCount();

    // XML decoders. Each returns a new record (reference count 1) or null.
    static ArmatureData* decodeArmature(const tinyxml2::XMLElement* armatureXML, ArmatureParseContext* context);
    static BoneData* decodeBone(const tinyxml2::XMLElement* boneXML, ArmatureParseContext* context);
    static DisplayData* decodeBoneDisplay(const tinyxml2::XMLElement* displayXML, ArmatureParseContext* context);
    static AnimationData* decodeAnimation(const tinyxml2::XMLElement* animationXML, ArmatureParseContext* context);
    static MovementData* decodeMovement(const tinyxml2::XMLElement* movementXML, ArmatureData* armatureData,
                                        ArmatureParseContext* context);
    static MovementBoneData* decodeMovementBone(const tinyxml2::XMLElement* movBoneXml,
                                                const tinyxml2::XMLElement* parentXml, BoneData* boneData,
                                                ArmatureParseContext* context);
    static FrameData* decodeFrame(const tinyxml2::XMLElement* frameXML, const tinyxml2::XMLElement* parentFrameXml,
                                  BoneData* boneData, ArmatureParseContext* context);
    static TextureData* decodeTexture(const tinyxml2::XMLElement* textureXML, ArmatureParseContext* context);
    static ContourData* decodeContour(const tinyxml2::XMLElement* contourXML, ArmatureParseContext* context);

    // JSON decoders.
    static ArmatureData* decodeArmature(const rapidjson::Value& json, ArmatureParseContext* context);
    static BoneData* decodeBone(const rapidjson::Value& json, ArmatureParseContext* context);
    static DisplayData* decodeBoneDisplay(const rapidjson::Value& json, ArmatureParseContext* context);
    static AnimationData* decodeAnimation(const rapidjson::Value& json, ArmatureParseContext* context);
    static MovementData* decodeMovement(const rapidjson::Value& json, ArmatureParseContext* context);
    static MovementBoneData* decodeMovementBone(const rapidjson::Value& json, ArmatureParseContext* context);
    static FrameData* decodeFrame(const rapidjson::Value& json, ArmatureParseContext* context);
    static TextureData* decodeTexture(const rapidjson::Value& json);
    static ContourData* decodeContour(const rapidjson::Value& json);
    static void decodeNode(BaseData* node, const rapidjson::Value& json, ArmatureParseContext* context);

    // Compact binary decoders, over a bound loader. An armature object
    // without the members read by position (1 to 3) gives null, and the
    // whole file is dropped.
    static ArmatureData* decodeArmature(CompactLoader& loader, const stExpCompactNode* node,
                                        ArmatureParseContext* context);
    static BoneData* decodeBone(CompactLoader& loader, const stExpCompactNode* node, ArmatureParseContext* context);
    static DisplayData* decodeBoneDisplay(CompactLoader& loader, const stExpCompactNode* node,
                                          ArmatureParseContext* context);
    static AnimationData* decodeAnimation(CompactLoader& loader, const stExpCompactNode* node,
                                          ArmatureParseContext* context);
    static MovementData* decodeMovement(CompactLoader& loader, const stExpCompactNode* node,
                                        ArmatureParseContext* context);
    static MovementBoneData* decodeMovementBone(CompactLoader& loader, const stExpCompactNode* node,
                                                ArmatureParseContext* context);
    static FrameData* decodeFrame(CompactLoader& loader, const stExpCompactNode* node, ArmatureParseContext* context);
    static TextureData* decodeTexture(CompactLoader& loader, const stExpCompactNode* node,
                                      ArmatureParseContext* context);
    static ContourData* decodeContour(CompactLoader& loader, const stExpCompactNode* node,
                                      ArmatureParseContext* context);
    static void decodeNode(BaseData* node, CompactLoader& loader, const stExpCompactNode* compactNode,
                           ArmatureParseContext* context);

protected:
    DataReaderHelper();

private:
    void startLoaderThread();
    void stopLoaderThread();
    // (total - pending) / total, or 1 when no batch runs.
    float batchFraction() const;
    // Whether the sheets a file names are loaded: the request's flag, or
    // the data manager's for a synchronous load.
    static bool shouldAutoLoadSheets(const ArmatureParseContext* context);

    // Config paths in the order they were first loaded (main thread).
    std::vector<std::string> _configFileList;

    std::condition_variable _sleepCondition;
    std::thread _loadingThread;
    std::mutex _sleepMutex;
    std::mutex _requestQueueMutex;
    std::mutex _resultQueueMutex;
    std::mutex _fileMutex;

    uint64_t _pendingCount = 0; // main thread
    uint64_t _totalCount = 0;
    bool _needQuit = false; // written under _sleepMutex
    cc::Scheduler* _scheduler = nullptr; // retained while the per-frame step is scheduled
    uint64_t _parsedCount = 0; // under _resultQueueMutex

    // Made with the loader thread; both threads use them under their mutexes.
    std::deque<ArmatureLoadRequest*>* _requestQueue = nullptr;
    std::deque<ArmatureParseContext*>* _resultQueue = nullptr;
};

} // namespace ccs
