#pragma once
// One indexed draw of a 3-D mesh kept in GL buffers. Consecutive mesh
// commands of one material id are drawn as a batch (set up once, one draw
// call each); commands in the renderer's 3-D list are drawn alone. Besides
// texture, blend and program state the command controls culling, depth
// state, a display colour, an optional skinning palette and the light
// uniforms computed from the running scene's lights.

#include "base/Types.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace cc {

class GLProgram;
class GLProgramState;
struct Uniform;

// What the mesh command reads of one light of the running scene: the light
// kind, whether it is on, its flag (matched against the mesh's light mask),
// its intensity and displayed colour, and the world-space direction,
// position, range and spot cosines that apply to its kind.
struct MeshLight {
    enum class Type : int {
        DIRECTIONAL = 0,
        POINT = 1,
        SPOT = 2,
        AMBIENT = 3,
    };
    Type type = Type::AMBIENT;
    bool enabled = true;
    uint32_t lightFlag = 1;
    float intensity = 1.0f;
    Color3B color;
    // The negated, normalised z axis of the light's node-to-world transform.
    Vec3 directionInWorld;
    // The translation of the light's node-to-world transform.
    Vec3 positionInWorld;
    float range = 0.0f;
    float cosInnerAngle = 0.0f;
    float cosOuterAngle = 0.0f;
};

class MeshCommand : public RenderCommand {
public:
    // Fills the list with the running scene's lights, in the scene's order.
    // Installed by the scene graph once it keeps lights; without one, meshes
    // are drawn unlit.
    using LightSource = std::function<void(std::vector<MeshLight>& lights)>;
    static void setLightSource(const LightSource& source);

    MeshCommand();
    ~MeshCommand() override;
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // Stores every argument; the material id is the owner's business
    // (genMaterialID).
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, int64_t indexCount,
              const Mat4& mv);
    void genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                       const BlendFunc& blend);
    uint32_t getMaterialID() const { return _materialID; }

    void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
    void setCullFace(GLenum cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
    void setDepthWriteEnabled(bool enable) { _depthWriteEnabled = enable; }
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    void setMatrixPalette(const Vec4* matrixPalette) { _matrixPalette = matrixPalette; }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }
    void setLightMask(unsigned int lightmask) { _lightMask = lightmask; }

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Vec4& getDisplayColor() const { return _displayColor; }
    GLuint getVAO() const { return _vao; }
    int64_t getIndexCount() const { return _indexCount; }
    const Mat4& getModelView() const { return _mv; }

    // The unbatched draw (the renderer's 3-D list).
    void execute();

    // The batched draw: pre once, batch per command of the same material,
    // post when the batch closes.
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();

    // Turns on what the command wants and the process-wide state lacks;
    // never turns anything off.
    void applyRenderState();
    // Turns off everything applyRenderState turned on.
    static void restoreRenderState();

    void matrixPaletteCallback(GLProgram* glProgram, Uniform* uniform);

    // The process-wide render state, for tests.
    static bool isCullFaceOn();
    static bool isDepthTestOn();
    static bool isDepthWriteOn();

protected:
    void buildVAO();
    void releaseVAO();
    void setLightUniforms(const std::vector<MeshLight>& lights);
    static void resetLightUniformValues();
    // Fills the scratch list from the light source; false when it is empty.
    static bool gatherLights();
    void uploadAndDraw();

    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Vec4 _displayColor = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    const Vec4* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    int64_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    Mat4 _mv;
    unsigned int _lightMask = 0xFFFFFFFFu;
};

} // namespace cc
