#pragma once
// The deferred renderer. While a camera visits the scene, nodes add render
// commands; render() sorts them by global order, merges consecutive quad
// commands (and consecutive triangles commands) of one material into single
// indexed draws from a shared vertex buffer, runs every other command in
// order, draws the 3-D commands last with the depth test on, and empties
// itself for the next pass. Owned by the director. Main (GL) thread only.

#include "math/Geometry.h"
#include "math/Mat4.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderTargets.h"
#include "renderer/ScissorStack.h"
#include "renderer/StencilLayers.h"
#include "renderer/VertexTransform.h"
#include "renderer/VertexTypes.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>
#include <sys/types.h>

namespace cc {

class GLProgramState;
class GroupCommandManager;
class Ref;
class MeshCommand;
class TrianglesCommand;

// The commands of one queue, in three parts by the sign of the global order.
class RenderQueue {
public:
    enum QUEUE_GROUP {
        GLOBALZ_NEG = 0,
        GLOBALZ_ZERO = 1,
        GLOBALZ_POS = 2,
        QUEUE_COUNT = 3,
    };

    // Below 0 to the negative part, above 0 to the positive part, anything
    // else (0, not a number) to the zero part.
    void push_back(RenderCommand* command)
    {
        const float z = command->getGlobalOrder();
        _commands[z < 0 ? GLOBALZ_NEG : (z > 0 ? GLOBALZ_POS : GLOBALZ_ZERO)].push_back(command);
    }
    ssize_t size() const;
    // Negative and positive parts ascending by global order (not stable);
    // the zero part keeps the order of addition.
    void sort();
    // Across the negative, zero and positive parts; null past the end.
    RenderCommand* operator[](ssize_t index) const;
    void clear();
    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return _commands[group]; }

protected:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
};

class Renderer {
public:
    // Vertices in the shared quad and triangle buffers, and indices (16-bit
    // indices address at most 65536 vertices).
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int MAX_QUADS = VBO_SIZE / 4;
    // Buffer sets each of the quad and triangle batches cycles through.
    static constexpr int STREAM_RING = 3;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the quad index pattern and creates the GL buffers (and vertex
    // array objects when the context offers them). Needs a current context;
    // until it ran, render() draws nothing. A second call does nothing.
    void initGLView();
    bool isGLViewAssigned() const { return _glViewAssigned; }
    // True when the buffers were set up with vertex array objects.
    bool usesVAO() const { return _useVAO; }

    // Adds to the queue on top of the group stack.
    // Inline: every drawn node adds at least one command per frame.
    void addCommand(RenderCommand* command)
    {
        _openRun = nullptr;
        const int id = _commandGroupStack.back();
        if (command && !command->is3D() && static_cast<size_t>(id) < _renderGroups.size())
            _renderGroups[static_cast<size_t>(id)].push_back(command);
        else
            addCommand(command, id);
    }
    // 3-D commands go to the 3-D list whatever the queue; others to their
    // part of the queue. Unknown queue ids are refused with a log line.
    void addCommand(RenderCommand* command, int renderQueueID);
    void addCommandToQueue(RenderCommand* command, int renderQueueID) { addCommand(command, renderQueueID); }

    // Adds one quad with its corners moved by modelView now (as drawing a
    // quad command would move them), to a quad command of the renderer's
    // own: quads added one after another with the same global order,
    // texture, program state and blend function go into one command, which
    // the renderer would have drawn in one call all the same, instead of a
    // command each. For the many single quads of a frame (sprites). False,
    // adding nothing, when the quad has to go as a command of the caller's:
    // during render(), and for a material that is never batched.
    bool addQuad(float globalOrder, uint32_t textureID, GLProgramState* state, const BlendFunc& blend,
                 const V3F_C4B_T2F_Quad& quad, const Mat4& modelView)
    {
        QuadRun* run = _openRun;
        if (run && _runQuadsUsed < _runQuads.size() && run->globalOrder == globalOrder &&
            run->textureID == textureID && run->state == state && run->blend == blend) {
            streamTransformedQuad(&_runQuads[_runQuadsUsed++], quad, modelView);
            run->command.setQuads(run->command.getQuads(), run->command.getQuadCount() + 1);
            return true;
        }
        return addQuadToNewRun(globalOrder, textureID, state, blend, quad, modelView);
    }

    void pushGroup(int renderQueueID);
    // Popping the main queue (the bottom of the stack) does nothing.
    void popGroup();
    int getCurrentGroup() const { return _commandGroupStack.back(); }
    // Appends an empty queue and returns its id.
    int createRenderQueue();
    size_t getRenderQueueCount() const { return _renderGroups.size(); }

    // Draws everything added since the last pass, then cleans.
    void render();
    // Drops every command pointer and pending batch.
    void clean();
    // Whether commands were queued since the last render or clean.
    bool hasQueuedCommands() const
    {
        for (const RenderQueue& queue : _renderGroups)
            if (queue.size() > 0)
                return true;
        return !_transparentRenderGroups.empty();
    }
    bool isRendering() const { return _isRendering; }

    // Keeps `owner` alive until the outermost render() has ended (or the
    // renderer goes): a node whose commands are queued and whose own code,
    // run during the flush (a script's draw handler), may remove it or
    // another such node.
    void retainUntilRendered(Ref* owner);

    // Draw calls and vertices (indices) drawn; the director clears them
    // every frame and shows them in its statistics.
    int64_t getDrawnBatches() const { return _drawnBatches; }
    int64_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(int64_t number) { _drawnBatches += number; }
    void addDrawnVertices(int64_t number) { _drawnVertices += number; }
    void addDrawnBatches(int64_t batches, int64_t vertices)
    {
        _drawnBatches += batches;
        _drawnVertices += vertices;
    }
    void clearDrawStats()
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    // Whether a node of content size `size` drawn with `transform` may be on
    // screen. Only the running scene's default camera culls, so the scenes
    // hand over their cameras: the director the running scene's default one
    // (null while no scene runs, when everything is culled), a scene each
    // camera it visits with (null after its visit). The renderer compares
    // them and never reads them.
    bool checkVisibility(const Mat4& transform, const Size& size);
    void setRunningSceneCamera(const void* defaultCamera) { _runningSceneCamera = defaultCamera; }
    void setVisitingCamera(const void* camera) { _visitingCamera = camera; }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

    // The clipping state of the frame: stencil layers and scissor
    // rectangles, opened and closed by commands in render order.
    StencilLayers& getStencilLayers() { return _stencilLayers; }
    // The off-screen targets and their binding stack (render textures,
    // grids, grabbers).
    RenderTargets& getRenderTargets() { return _renderTargets; }
    ScissorStack& getScissorStack() { return _scissorStack; }

    // The renderer that commands count their draws on: the one inside
    // render(), else the director's.
    static Renderer* getCountingRenderer();

    // When false, batched quad and triangle draws do everything up to GL
    // (sorting, batching, filling the arrays, material steps, counting) but
    // skip the vertex upload and glDrawElements. For measuring the
    // renderer's own cost apart from the GL driver's.
    void setIssueBatchedDraws(bool issue) { _issueBatchedDraws = issue; }

    // Times the renderer gave one of its GL buffers storage (glBufferData)
    // since it was made: the quad indices at initGLView and each streaming
    // buffer at its first batch, never again; at most 1 + 3 * STREAM_RING.
    int64_t getBufferStorageAllocations() const { return _storageAllocations; }

protected:
    // A run of quads of one command in the pending batch (a command larger
    // than the buffer is split into several).
    struct QuadPiece {
        QuadCommand* command;
        int64_t first;
        int count;
        // The command's material id, read while the command is in cache so
        // that drawing the batch goes back to a command only when it changes.
        uint32_t materialID;
    };
    struct TrianglesPiece {
        TrianglesCommand* command;
        int64_t firstIndex;
        int indexCount;
    };

    // One set of GL buffers a batch is drawn from: the vertices, the
    // indices (the shared quad pattern, or the triangles' own) and, when
    // the context has them, a vertex array object over both.
    struct StreamBuffers {
        uint32_t vao = 0;
        uint32_t vbo = 0;
        uint32_t ibo = 0;
        bool allocated = false; // storage made (at its first batch)
    };

    void setupBuffers();
    bool setupVertexArrays();
    void allocateStorage(uint32_t target, int64_t bytes, const void* data, uint32_t usage);
    void bindVertexSetup(const StreamBuffers& buffers);
    void visitCommand(RenderCommand* command);
    void visitRenderQueue(int renderQueueID);
    void visitTransparentRenderQueue(const std::vector<RenderCommand*>& queue);
    void processQuadCommand(QuadCommand* command);
    void processTrianglesCommand(TrianglesCommand* command);
    void processGroupCommand(int renderQueueID);
    void fillQuads(QuadCommand* command, int64_t first, int count);
    void fillVerticesAndIndices(TrianglesCommand* command, int vertexCount, int64_t firstIndex, int indexCount);
    void drawBatchedQuads();
    void drawBatchedTriangles();
    void drawElements(int count, int start);
    void writeStream(uint32_t target, const void* data, int64_t bytes);
    // Makes the batch's vertices current in the next buffers of the ring
    // and writes them there; returns those buffers.
    StreamBuffers& bindBatchVertices(std::vector<StreamBuffers>& ring, size_t& next, const void* data,
                                           int64_t bytes);
    void closeMeshBatch();
    void flush();
    void growRunQuads();
    bool addQuadToNewRun(float globalOrder, uint32_t textureID, GLProgramState* state, const BlendFunc& blend,
                         const V3F_C4B_T2F_Quad& quad, const Mat4& modelView);

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    // Queues whose visit is under way: a group command that leads back into
    // one of them is skipped instead of recursing forever.
    std::vector<char> _visitingQueues;
    std::vector<RenderCommand*> _transparentRenderGroups;

    uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;

    std::vector<TrianglesPiece> _batchedCommands;
    std::vector<QuadPiece> _batchQuadCommands;

    // Storage that every frame writes before it reads: allocated without
    // being cleared (a value-initialised vector zeroed megabytes at start-up).
    // Growing keeps the contents and leaves the new part unwritten; a large
    // block grows by remapping its pages (glibc moves an mmap'd block with
    // mremap), so the old and the new block are never both resident.
    template <typename T>
    class ScratchArray {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

    public:
        explicit ScratchArray(size_t count) { resize(count); }
        ~ScratchArray() { std::free(_data); }
        ScratchArray(const ScratchArray&) = delete;
        ScratchArray& operator=(const ScratchArray&) = delete;
        T* data() { return _data; }
        const T* data() const { return _data; }
        T& operator[](size_t i) { return _data[i]; }
        size_t size() const { return _size; }
        void resize(size_t count)
        {
            if (count == 0) {
                std::free(_data);
                _data = nullptr;
                _size = 0;
                return;
            }
            void* grown = std::realloc(_data, count * sizeof(T));
            if (!grown)
                throw std::bad_alloc();
            _data = static_cast<T*>(grown);
            _size = count;
        }

    private:
        T* _data = nullptr;
        size_t _size = 0;
    };

    ScratchArray<V3F_C4B_T2F> _verts;
    ScratchArray<uint16_t> _indices;
    int _filledVertex = 0;
    int _filledIndex = 0;

    ScratchArray<V3F_C4B_T2F> _quadVerts;
    ScratchArray<uint16_t> _quadIndices; // filled once by initGLView
    // Buffers kept at their full size and rewritten in place by every
    // batch, taken in turn (so that a driver still reading one batch's
    // vertices seldom holds up the next): storage is allocated once, at
    // initGLView.
    std::vector<StreamBuffers> _quadBuffers;
    std::vector<StreamBuffers> _triangleBuffers;
    size_t _nextQuadBuffers = 0;
    size_t _nextTriangleBuffers = 0;
    uint32_t _quadIndexVBO = 0;
    int64_t _storageAllocations = 0;
    int _numberQuads = 0;

    // Quads taken by addQuad, already moved, in runs of one material: each
    // run a command in a queue, its quads the next ones in _runQuads (one
    // array, so that a batch of consecutive runs is uploaded from it as it
    // is). Kept for the next frame and reused from the start after clean().
    struct QuadRun {
        QuadCommand command;
        size_t first = 0; // in _runQuads
        float globalOrder = 0.0f;
        uint32_t textureID = 0;
        GLProgramState* state = nullptr;
        BlendFunc blend = BlendFunc::DISABLE;
    };
    ScratchArray<V3F_C4B_T2F_Quad> _runQuads{0};
    size_t _runQuadsUsed = 0;
    std::vector<std::unique_ptr<QuadRun>> _quadRuns;
    size_t _quadRunsUsed = 0;
    // The run that the next quad may join: the last command added, while
    // nothing else was added and the group did not change.
    QuadRun* _openRun = nullptr;
    // The pending quad batch when it is a stretch of _runQuads, uploaded from
    // there; null when the batch is in _quadVerts.
    const V3F_C4B_T2F* _batchInRunQuads = nullptr;

    bool _glViewAssigned = false;
    bool _useVAO = false;
    bool _useMapBuffer = false;
    bool _issueBatchedDraws = true;
    bool _loggedBadTriangles = false;

    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    bool _isRendering = false;

    GroupCommandManager* _groupCommandManager = nullptr;
    const void* _runningSceneCamera = nullptr;
    const void* _visitingCamera = nullptr;
    StencilLayers _stencilLayers;
    RenderTargets _renderTargets;
    ScissorStack _scissorStack;
    std::vector<Ref*> _keptUntilRendered;
    void releaseKeptUntilRendered();
};

} // namespace cc
