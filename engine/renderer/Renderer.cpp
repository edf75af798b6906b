#include "renderer/Renderer.h"

#include "base/Configuration.h"
#include "renderer/RenderContext.h"
#include "base/Log.h"
#include "base/Ref.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/VertexTransform.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cc {

namespace {

// The renderer inside render(); commands count their draws on it.
Renderer* s_renderingRenderer = nullptr;

constexpr int kVertexSize = sizeof(V3F_C4B_T2F);
constexpr int kQuadSize = sizeof(V3F_C4B_T2F_Quad);

// Positions 0, colours 1, texture coordinates 2, from one interleaved buffer.
void setVertexPointers()
{
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexSize,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexSize,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexSize,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// Asks the cache for the lines holding bytes [p, p + bytes).
inline void prefetchBytes(const void* p, size_t bytes)
{
#if defined(__GNUC__)
    const char* first = static_cast<const char*>(p);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(first + offset);
    __builtin_prefetch(first + bytes - 1);
#else
    (void)p;
    (void)bytes;
#endif
}

// Mesa's software rasteriser allocates and frees megabytes in small blocks
// every frame. With glibc's default trim threshold the top of the heap goes
// back to the kernel at the end of each frame and is faulted in again in the
// next, which doubled the frame time of 10 000 sprites; keep up to 32 MB.
void keepHeapTop()
{
#if defined(__GLIBC__)
    static const bool done = mallopt(M_TRIM_THRESHOLD, 32 << 20) != 0;
    (void)done;
#endif
}

// The 3-D list runs from the largest global order down; a not-a-number
// order counts as 0 so that the ordering stays strict and weak.
float orderKey(const RenderCommand* command)
{
    const float order = command->getGlobalOrder();
    return std::isnan(order) ? 0.0f : order;
}

} // namespace

// ---------------------------------------------------------------- RenderQueue

ssize_t RenderQueue::size() const
{
    return static_cast<ssize_t>(_commands[GLOBALZ_NEG].size() + _commands[GLOBALZ_ZERO].size() +
                                _commands[GLOBALZ_POS].size());
}

void RenderQueue::sort()
{
    auto ascending = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), ascending);
    std::sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), ascending);
}

RenderCommand* RenderQueue::operator[](ssize_t index) const
{
    if (index < 0)
        return nullptr;
    for (int group = 0; group < QUEUE_COUNT; ++group) {
        const ssize_t n = static_cast<ssize_t>(_commands[group].size());
        if (index < n)
            return _commands[group][static_cast<size_t>(index)];
        index -= n;
    }
    return nullptr;
}

void RenderQueue::clear()
{
    for (auto& part : _commands)
        part.clear();
}

// ------------------------------------------------------------------- Renderer

Renderer::Renderer()
    : _verts(VBO_SIZE), _indices(INDEX_VBO_SIZE), _quadVerts(VBO_SIZE), _quadIndices(INDEX_VBO_SIZE)
{
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _visitingQueues.push_back(0);
    _batchedCommands.reserve(64);
    _groupCommandManager = new GroupCommandManager(this);
}

Renderer::~Renderer()
{
    releaseKeptUntilRendered();
    _groupCommandManager->detachRenderer();
    _groupCommandManager->release();
    if (s_renderingRenderer == this)
        s_renderingRenderer = nullptr;

    if (!_glViewAssigned)
        return;
    if (_useVAO)
        GL::bindVAO(0);
    for (auto* ring : {&_quadBuffers, &_triangleBuffers}) {
        for (StreamBuffers& buffers : *ring) {
            if (buffers.vao)
                GLExtensions::deleteVertexArrays(1, &buffers.vao);
            glDeleteBuffers(1, &buffers.vbo);
            if (ring == &_triangleBuffers)
                glDeleteBuffers(1, &buffers.ibo);
        }
    }
    glDeleteBuffers(1, &_quadIndexVBO);
}

Renderer* Renderer::getCountingRenderer()
{
    if (s_renderingRenderer)
        return s_renderingRenderer;
    return RenderContext::getInstance()->getRenderer();
}

void Renderer::initGLView()
{
    if (_glViewAssigned)
        return;
    for (int i = 0; i < MAX_QUADS; ++i) {
        const uint16_t base = static_cast<uint16_t>(i * 4);
        uint16_t* idx = &_quadIndices[static_cast<size_t>(i) * 6];
        idx[0] = base + 0;
        idx[1] = base + 1;
        idx[2] = base + 2;
        idx[3] = base + 3;
        idx[4] = base + 2;
        idx[5] = base + 1;
    }
    keepHeapTop();
    setupBuffers();
    _glViewAssigned = true;
}

void Renderer::allocateStorage(uint32_t target, int64_t bytes, const void* data, uint32_t usage)
{
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    ++_storageAllocations;
}

void Renderer::setupBuffers()
{
    GL::bindVAO(0);
    glGenBuffers(1, &_quadIndexVBO);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexVBO);
    allocateStorage(GL_ELEMENT_ARRAY_BUFFER, int64_t(sizeof(uint16_t)) * INDEX_VBO_SIZE, _quadIndices.data(),
                    GL_STATIC_DRAW);

    // Names now, storage at each set's first batch: a game that never has
    // more than one batch of triangles in a frame never pays for the rest.
    _quadBuffers.resize(STREAM_RING);
    _triangleBuffers.resize(STREAM_RING);
    for (StreamBuffers& buffers : _quadBuffers) {
        glGenBuffers(1, &buffers.vbo);
        buffers.ibo = _quadIndexVBO;
    }
    for (StreamBuffers& buffers : _triangleBuffers) {
        glGenBuffers(1, &buffers.vbo);
        glGenBuffers(1, &buffers.ibo);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    _useMapBuffer = GLExtensions::supportsMapBuffer();
    // Vertex array objects are an extension: use them only when the context
    // offers their entry points and every one could be made.
    _useVAO = Configuration::getInstance()->supportsShareableVAO() && GLExtensions::supportsVertexArrayObject() &&
              setupVertexArrays();
}

bool Renderer::setupVertexArrays()
{
    for (auto* ring : {&_quadBuffers, &_triangleBuffers}) {
        for (StreamBuffers& buffers : *ring) {
            GLExtensions::genVertexArrays(1, &buffers.vao);
            if (buffers.vao == 0) {
                // No vertex array after all: plain buffers for every batch.
                for (auto* made : {&_quadBuffers, &_triangleBuffers})
                    for (StreamBuffers& b : *made) {
                        if (b.vao)
                            GLExtensions::deleteVertexArrays(1, &b.vao);
                        b.vao = 0;
                    }
                GL::bindVAO(0);
                return false;
            }
            GL::bindVAO(buffers.vao);
            glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
            // The enables belong to the VAO, not to the state the cache tracks.
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
            glEnableVertexAttribArray(2);
            setVertexPointers();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ibo);
        }
    }
    // The element binding belongs to the VAO: unbind the VAO first.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

// ------------------------------------------------------------ command intake

void Renderer::addCommand(RenderCommand* command, int renderQueueID)
{
    _openRun = nullptr;
    if (!command) {
        log("Renderer: null render command ignored");
        return;
    }
    if (command->is3D()) {
        _transparentRenderGroups.push_back(command);
        return;
    }
    if (renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= _renderGroups.size()) {
        log("Renderer: no render queue %d; command ignored", renderQueueID);
        return;
    }
    _renderGroups[static_cast<size_t>(renderQueueID)].push_back(command);
}

void Renderer::pushGroup(int renderQueueID)
{
    _openRun = nullptr;
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup()
{
    _openRun = nullptr;
    if (_commandGroupStack.size() > 1)
        _commandGroupStack.pop_back();
}

bool Renderer::addQuadToNewRun(float globalOrder, uint32_t textureID, GLProgramState* state, const BlendFunc& blend,
                               const V3F_C4B_T2F_Quad& quad, const Mat4& modelView)
{
    _openRun = nullptr;
    // While drawing, a quad joining a run already drawn would be lost.
    if (_isRendering)
        return false;
    if (_runQuadsUsed == _runQuads.size())
        growRunQuads();
    if (_quadRunsUsed == _quadRuns.size())
        _quadRuns.push_back(std::make_unique<QuadRun>());
    QuadRun& run = *_quadRuns[_quadRunsUsed];
    run.first = _runQuadsUsed;
    run.globalOrder = globalOrder;
    run.textureID = textureID;
    run.state = state;
    run.blend = blend;
    // The first quad's matrix is the one the material is applied with, as
    // for the first command of a batch.
    run.command.init(globalOrder, textureID, state, blend, &_runQuads[run.first], 0, modelView);
    run.command.setPretransformed(true);
    // A material that is never batched draws each quad with its own matrix.
    if (run.command.getMaterialID() == 0)
        return false;
    ++_quadRunsUsed;
    addCommand(&run.command);
    streamTransformedQuad(&_runQuads[_runQuadsUsed++], quad, modelView);
    run.command.setQuads(&_runQuads[run.first], 1);
    _openRun = &run;
    return true;
}

void Renderer::growRunQuads()
{
    _runQuads.resize(std::max<size_t>(4096, _runQuads.size() * 2));
    for (size_t i = 0; i < _quadRunsUsed; ++i) {
        QuadCommand& command = _quadRuns[i]->command;
        command.setQuads(&_runQuads[_quadRuns[i]->first], command.getQuadCount());
    }
}

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    _visitingQueues.push_back(0);
    return static_cast<int>(_renderGroups.size()) - 1;
}

// -------------------------------------------------------------- frame pass

void Renderer::render()
{
    Renderer* outerRenderer = s_renderingRenderer;
    s_renderingRenderer = this;
    _isRendering = true;
    _openRun = nullptr;
#if defined(__SSE2__)
    _mm_sfence(); // the runs' quads were stored around the cache
#endif

    if (_glViewAssigned) {
        for (auto& queue : _renderGroups)
            queue.sort();
        visitRenderQueue(0);
        flush();

        if (!_transparentRenderGroups.empty()) {
            std::sort(_transparentRenderGroups.begin(), _transparentRenderGroups.end(),
                      [](const RenderCommand* a, const RenderCommand* b) { return orderKey(a) > orderKey(b); });
            glEnable(GL_DEPTH_TEST);
            visitTransparentRenderQueue(_transparentRenderGroups);
            glDisable(GL_DEPTH_TEST);
        }
    }
    clean();

    _isRendering = false;
    s_renderingRenderer = outerRenderer;
    if (outerRenderer != this)
        releaseKeptUntilRendered();
}

void Renderer::retainUntilRendered(Ref* owner)
{
    if (!owner)
        return;
    owner->retain();
    _keptUntilRendered.push_back(owner);
}

void Renderer::releaseKeptUntilRendered()
{
    // Releasing may destroy a node whose destructor queues or keeps more.
    std::vector<Ref*> kept;
    kept.swap(_keptUntilRendered);
    for (Ref* owner : kept)
        owner->release();
}

void Renderer::clean()
{
    for (auto& queue : _renderGroups)
        queue.clear();
    _batchedCommands.clear();
    _batchQuadCommands.clear();
    _transparentRenderGroups.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
    _openRun = nullptr;
    _quadRunsUsed = 0;
    _runQuadsUsed = 0;
    _batchInRunQuads = nullptr;
}

void Renderer::closeMeshBatch()
{
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::flush()
{
    drawBatchedQuads();
    _lastMaterialID = 0;
    drawBatchedTriangles();
    _lastMaterialID = 0;
    closeMeshBatch();
}

void Renderer::visitRenderQueue(int renderQueueID)
{
    if (renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= _renderGroups.size())
        return;
    const size_t id = static_cast<size_t>(renderQueueID);
    if (_visitingQueues[id]) {
        log("Renderer: render queue %d contains itself; group skipped", renderQueueID);
        return;
    }
    _visitingQueues[id] = 1;

    // The negative, zero and positive parts in turn, by index: a callback may
    // add commands or queues (moving the queue and its parts).
    for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group) {
        for (size_t i = 0;; ++i) {
            const auto& part = _renderGroups[id].getSubQueue(static_cast<RenderQueue::QUEUE_GROUP>(group));
            const size_t count = part.size();
            if (i >= count)
                break;
            // Commands live in their nodes, scattered in memory: fetch the
            // command eight places ahead, and the quads and matrix (which
            // may be the node's own, away from the command) of the one four
            // ahead, while this one is worked on.
            if (i + 8 < count)
                prefetchBytes(part[i + 8], sizeof(QuadCommand) - sizeof(Mat4));
            if (i + 4 < count && part[i + 4]->getType() == RenderCommand::Type::QUAD_COMMAND) {
                const auto* near = static_cast<const QuadCommand*>(part[i + 4]);
                if (const V3F_C4B_T2F_Quad* quads = near->getQuads())
                    prefetchBytes(quads, sizeof(V3F_C4B_T2F_Quad));
                prefetchBytes(&near->getModelView(), sizeof(Mat4));
            }
            visitCommand(part[i]);
        }
    }
    _visitingQueues[id] = 0;
}

// Draws or merges one command of a queue being visited.
void Renderer::visitCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::QUAD_COMMAND:
        closeMeshBatch();
        if (_filledIndex > 0) {
            drawBatchedTriangles();
            _lastMaterialID = 0;
        }
        processQuadCommand(static_cast<QuadCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP_COMMAND:
        flush();
        visitRenderQueue(static_cast<GroupCommand*>(command)->getRenderQueueID());
        break;
    case RenderCommand::Type::MESH_COMMAND: {
        drawBatchedQuads();
        _lastMaterialID = 0;
        drawBatchedTriangles();
        _lastMaterialID = 0;
        auto* mesh = static_cast<MeshCommand*>(command);
        if (!_lastBatchedMeshCommand) {
            mesh->preBatchDraw();
            mesh->batchDraw();
            _lastBatchedMeshCommand = mesh;
        } else if (_lastBatchedMeshCommand->getMaterialID() == mesh->getMaterialID()) {
            mesh->batchDraw();
        } else {
            _lastBatchedMeshCommand->postBatchDraw();
            mesh->preBatchDraw();
            mesh->batchDraw();
            _lastBatchedMeshCommand = mesh;
        }
        break;
    }
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    case RenderCommand::Type::TRIANGLES_COMMAND:
        closeMeshBatch();
        if (_numberQuads > 0) {
            drawBatchedQuads();
            _lastMaterialID = 0;
        }
        processTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    default:
        break;
    }
}

void Renderer::visitTransparentRenderQueue(const std::vector<RenderCommand*>& queue)
{
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;

    for (size_t i = 0; i < queue.size(); ++i) {
        RenderCommand* command = queue[i];
        switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND:
            processQuadCommand(static_cast<QuadCommand*>(command));
            drawBatchedQuads();
            break;
        case RenderCommand::Type::CUSTOM_COMMAND:
            static_cast<CustomCommand*>(command)->execute();
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::PRIMITIVE_COMMAND:
            static_cast<PrimitiveCommand*>(command)->execute();
            break;
        case RenderCommand::Type::GROUP_COMMAND:
            // The group's own batches are drawn before the next 3-D command,
            // not left pending to be mixed into a later command's batch.
            visitRenderQueue(static_cast<GroupCommand*>(command)->getRenderQueueID());
            flush();
            break;
        case RenderCommand::Type::MESH_COMMAND:
            static_cast<MeshCommand*>(command)->execute();
            break;
        case RenderCommand::Type::TRIANGLES_COMMAND:
            processTrianglesCommand(static_cast<TrianglesCommand*>(command));
            drawBatchedTriangles();
            break;
        default:
            break;
        }
    }
}

// ------------------------------------------------------------------ batching

void Renderer::processQuadCommand(QuadCommand* command)
{
    int64_t remaining = command->getQuadCount();
    if (remaining <= 0 || !command->getQuads())
        return;
    // The common case, a sprite's one quad with room in the buffer. The
    // piece's fields are written in place: a piece built on the stack and
    // copied in stalled on the store of its halves.
    if (remaining == 1 && _numberQuads < MAX_QUADS) {
        QuadPiece& piece = _batchQuadCommands.emplace_back();
        piece.command = command;
        piece.first = 0;
        piece.count = 1;
        piece.materialID = command->getMaterialID();
        fillQuads(command, 0, 1);
        return;
    }
    // A command that fits whole is kept in one draw; quads moved already are
    // single quads joined, and fill the buffer to the end as single quads do.
    if (_numberQuads + remaining > MAX_QUADS && !command->isPretransformed())
        drawBatchedQuads();
    // A command larger than the buffer goes out in buffer-sized pieces.
    int64_t first = 0;
    while (remaining > 0) {
        if (_numberQuads >= MAX_QUADS)
            drawBatchedQuads();
        const int count = static_cast<int>(std::min<int64_t>(remaining, MAX_QUADS - _numberQuads));
        QuadPiece& piece = _batchQuadCommands.emplace_back();
        piece.command = command;
        piece.first = first;
        piece.count = count;
        piece.materialID = command->getMaterialID();
        fillQuads(command, first, count);
        first += count;
        remaining -= count;
    }
}

void Renderer::fillQuads(QuadCommand* command, int64_t first, int count)
{
    const V3F_C4B_T2F* src = &(command->getQuads() + first)->tl;
    if (command->isPretransformed()) {
        // Runs that follow one another in their array are drawn from it.
        if (_numberQuads == 0)
            _batchInRunQuads = src;
        if (_batchInRunQuads && _batchInRunQuads + int64_t(_numberQuads) * 4 == src) {
            _numberQuads += count;
            return;
        }
    }
    if (_batchInRunQuads) {
        std::memcpy(_quadVerts.data(), _batchInRunQuads, size_t(_numberQuads) * sizeof(V3F_C4B_T2F_Quad));
        _batchInRunQuads = nullptr;
    }
    V3F_C4B_T2F* dst = &_quadVerts[static_cast<size_t>(_numberQuads) * 4];
    if (command->isPretransformed())
        std::memcpy(dst, src, size_t(count) * sizeof(V3F_C4B_T2F_Quad));
    else
        copyTransformed(dst, src, int64_t(count) * 4, command->getModelView());
    _numberQuads += count;
}

void Renderer::processTrianglesCommand(TrianglesCommand* command)
{
    const V3F_C4B_T2F* verts = command->getVertices();
    const uint16_t* indices = command->getIndices();
    if (!verts || !indices || command->getVertexCount() <= 0 || command->getIndexCount() < 3)
        return;
    // 16-bit indices reach at most VBO_SIZE vertices; only whole triangles
    // are merged, so that the next command's triangles stay aligned.
    const int vertexCount = static_cast<int>(std::min<int64_t>(command->getVertexCount(), VBO_SIZE));
    int64_t remaining = command->getIndexCount() - command->getIndexCount() % 3;
    if (vertexCount < VBO_SIZE) {
        for (int64_t i = 0; i < remaining; ++i) {
            if (indices[i] >= vertexCount) {
                if (!_loggedBadTriangles)
                    log("Renderer: triangles command with index %u past its %d vertices skipped",
                        static_cast<unsigned>(indices[i]), vertexCount);
                _loggedBadTriangles = true;
                return;
            }
        }
    }

    if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex + remaining > INDEX_VBO_SIZE)
        drawBatchedTriangles();
    // More indices than the buffer holds: the vertices go out again with
    // each buffer-sized run of indices.
    int64_t first = 0;
    while (remaining > 0) {
        if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex >= INDEX_VBO_SIZE)
            drawBatchedTriangles();
        const int count = static_cast<int>(std::min<int64_t>(remaining, INDEX_VBO_SIZE - _filledIndex));
        _batchedCommands.push_back({command, first, count});
        fillVerticesAndIndices(command, vertexCount, first, count);
        first += count;
        remaining -= count;
    }
}

void Renderer::fillVerticesAndIndices(TrianglesCommand* command, int vertexCount, int64_t firstIndex, int indexCount)
{
    V3F_C4B_T2F* dst = &_verts[static_cast<size_t>(_filledVertex)];
    copyTransformed(dst, command->getVertices(), vertexCount, command->getModelView());

    const uint16_t* src = command->getIndices() + firstIndex;
    uint16_t* out = &_indices[static_cast<size_t>(_filledIndex)];
    const int offset = _filledVertex;
    for (int i = 0; i < indexCount; ++i)
        out[i] = static_cast<uint16_t>(src[i] + offset);

    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

void Renderer::writeStream(uint32_t target, const void* data, int64_t bytes)
{
    // Written in place: no new storage, so no fresh pages for the driver to
    // fault in and no old storage for it to keep until the draws that read
    // it are done. Mapped rather than sub-data, which some drivers stage in
    // a second copy (and Mesa's threaded no-op driver cannot stage at all).
    if (_useMapBuffer) {
        void* mapped = GLExtensions::mapBuffer(target, GL_WRITE_ONLY_OES);
        if (mapped) {
            std::memcpy(mapped, data, static_cast<size_t>(bytes));
            if (GLExtensions::unmapBuffer(target) == GL_TRUE)
                return;
        }
        // Mapping failed, or the store was lost while mapped: write again.
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void Renderer::bindVertexSetup(const StreamBuffers& buffers)
{
    if (_useVAO) {
        GL::bindVAO(buffers.vao);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    setVertexPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ibo);
}

void Renderer::drawElements(int count, int start)
{
    if (_issueBatchedDraws)
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * sizeof(uint16_t)));
    _drawnBatches += 1;
    _drawnVertices += count;
}

// Runs the material step of a command; a program state that sets vertex
// attributes of its own (which also unbinds any VAO) gets the batch's
// vertex set-up back before the draw.
template <class Command>
static bool useCommandMaterial(const Command* command)
{
    command->useMaterial();
    GLProgramState* state = command->getGLProgramState();
    return state && state->getVertexAttribsFlags() != 0;
}

Renderer::StreamBuffers& Renderer::bindBatchVertices(std::vector<StreamBuffers>& ring, size_t& next,
                                                     const void* data, int64_t bytes)
{
    StreamBuffers& buffers = ring[next];
    next = next + 1 < ring.size() ? next + 1 : 0;
    bindVertexSetup(buffers);
    if (_useVAO)
        glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
    if (_issueBatchedDraws) {
        if (!buffers.allocated) {
            // Full size, once: every later batch writes into this storage.
            allocateStorage(GL_ARRAY_BUFFER, int64_t(kVertexSize) * VBO_SIZE, nullptr, GL_DYNAMIC_DRAW);
            if (buffers.ibo != _quadIndexVBO)
                allocateStorage(GL_ELEMENT_ARRAY_BUFFER, int64_t(sizeof(uint16_t)) * INDEX_VBO_SIZE, nullptr,
                                GL_DYNAMIC_DRAW);
            buffers.allocated = true;
        }
        writeStream(GL_ARRAY_BUFFER, data, bytes);
    }
    if (_useVAO)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffers;
}

void Renderer::drawBatchedQuads()
{
    if (_numberQuads <= 0 || _batchQuadCommands.empty())
        return;

    const int64_t bytes = int64_t(_numberQuads) * kQuadSize;
    const StreamBuffers& buffers = bindBatchVertices(
        _quadBuffers, _nextQuadBuffers, _batchInRunQuads ? _batchInRunQuads : _quadVerts.data(), bytes);

    int indexToDraw = 0;
    int startIndex = 0;
    for (size_t i = 0; i < _batchQuadCommands.size(); ++i) {
        const QuadPiece piece = _batchQuadCommands[i];
        const uint32_t materialID = piece.materialID;
        if (materialID == 0 || materialID != _lastMaterialID) {
            if (indexToDraw > 0) {
                drawElements(indexToDraw, startIndex);
                startIndex += indexToDraw;
                indexToDraw = 0;
            }
            if (useCommandMaterial(piece.command) || _useVAO)
                bindVertexSetup(buffers);
            _lastMaterialID = materialID;
        }
        indexToDraw += piece.count * 6;
    }
    if (indexToDraw > 0)
        drawElements(indexToDraw, startIndex);

    if (_useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchQuadCommands.clear();
    _numberQuads = 0;
    _batchInRunQuads = nullptr;
}

void Renderer::drawBatchedTriangles()
{
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedCommands.empty())
        return;

    const int64_t bytes = int64_t(_filledVertex) * kVertexSize;
    const StreamBuffers& buffers = bindBatchVertices(_triangleBuffers, _nextTriangleBuffers, _verts.data(), bytes);
    // Bound with the vertices (in the VAO, or plainly).
    if (_issueBatchedDraws)
        writeStream(GL_ELEMENT_ARRAY_BUFFER, _indices.data(), int64_t(_filledIndex) * 2);

    int indexToDraw = 0;
    int startIndex = 0;
    for (size_t i = 0; i < _batchedCommands.size(); ++i) {
        const TrianglesPiece piece = _batchedCommands[i];
        const uint32_t materialID = piece.command->getMaterialID();
        if (materialID == 0 || materialID != _lastMaterialID) {
            if (indexToDraw > 0) {
                drawElements(indexToDraw, startIndex);
                startIndex += indexToDraw;
                indexToDraw = 0;
            }
            if (useCommandMaterial(piece.command) || _useVAO)
                bindVertexSetup(buffers);
            _lastMaterialID = materialID;
        }
        indexToDraw += piece.indexCount;
    }
    if (indexToDraw > 0)
        drawElements(indexToDraw, startIndex);

    if (_useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

// ------------------------------------------------------------------ culling

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    // Only the default camera culls: any other camera sees everything.
    if (_runningSceneCamera && _runningSceneCamera != _visitingCamera)
        return true;

    const Size& winSize = RenderContext::getInstance()->getWinSize();
    const float halfWinW = winSize.width * 0.5f;
    const float halfWinH = winSize.height * 0.5f;
    const float hw = size.width * 0.5f;
    const float hh = size.height * 0.5f;

    // The content's centre relative to the window's, and the half extents
    // of its transformed box (z is 0 in the node: only x and y count).
    const float* m = transform.m;
    const float ax = hw * m[0], bx = hh * m[4], ay = hw * m[1], by = hh * m[5];
    const float centerX = ax + bx + m[12] - halfWinW;
    const float centerY = ay + by + m[13] - halfWinH;
    const float wshw = std::max(std::fabs(ax + bx), std::fabs(ax - bx));
    const float wshh = std::max(std::fabs(ay + by), std::fabs(ay - by));

    return std::fabs(centerX) - wshw < halfWinW && std::fabs(centerY) - wshh < halfWinH;
}

} // namespace cc
