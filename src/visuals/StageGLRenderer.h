#pragma once

#include "visuals/StageLayers.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>
#include <vector>

namespace tavo {

// Draws the stage's layers with OpenGL: each layer is one quad over the whole stage whose fragment shader
// samples the picture inside its fitted rectangle and gives black outside it, written as premultiplied
// colour (a·S, a); the blend function of the layer's mode does the rest (see StageCompositor for the
// formulas, which these reproduce):
//   first layer, normal   ONE, ONE_MINUS_SRC_ALPHA   (over a cleared black stage)
//   multiply              DST_COLOR, ONE_MINUS_SRC_ALPHA
//   screen                ONE, ONE_MINUS_SRC_COLOR
//   plusLighter           ONE, ONE                    (the 8-bit framebuffer clamps)
// Values are blended as the 8-bit sRGB-encoded numbers they are; no sRGB framebuffer conversion is used.
// A picture is uploaded into its layer's texture only when the layer shows a new frame.
// Thread: the OpenGL thread of the context it was created in, and only while that context is current.
class StageGLRenderer
{
public:
    StageGLRenderer();
    ~StageGLRenderer();
    StageGLRenderer(const StageGLRenderer&) = delete;
    StageGLRenderer& operator=(const StageGLRenderer&) = delete;

    // Compiles the shader and makes the vertex buffer in the current context; false (with the reason) when
    // the context cannot do it.
    bool create(juce::String& failure);
    // Frees what create() and render() made; call before the context goes.
    void release();
    bool isCreated() const { return program != nullptr; }

    // Draws the layers into the bound framebuffer, which is width x height pixels.
    void render(const StageLayers& stage, int width, int height);

    // The bound framebuffer's pixels as an ARGB image, top row first.
    static juce::Image readPixels(int width, int height);

private:
    struct LayerTexture
    {
        juce::uint32 id = 0;
        std::shared_ptr<const ClipFrame> uploaded; // held, so the decoder cannot reuse it while it is current
    };

    void bindPicture(LayerTexture& texture, const std::shared_ptr<const ClipFrame>& frame);

    std::unique_ptr<juce::OpenGLShaderProgram> program;
    juce::uint32 vertexBuffer = 0;
    std::vector<LayerTexture> textures;
};

} // namespace tavo
