/*
 * Paints the stage's layers bottom to top as quads over the whole stage: the shaders fit and
 * sample the picture, the blend function mixes it with what lies below. Until create has
 * succeeded, render only clears to black; release must run while the context is still current. The
 * texture list is indexed by layer position and shared by render, bindPicture and release, so a
 * frame that moves to another position may be uploaded again.
 */
#include "visuals/StageGLRenderer.h"

#include "visuals/StageCompositor.h"

namespace tavo {

using namespace juce::gl;

namespace {

// A unit square; the vertex shader scales it to the stage (pixels, top-left origin) and to clip space.
constexpr float unitSquare[] { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f };

// The y axis is flipped here: unit (0, 0) lands at clip (-1, 1), the top left corner, so
// stagePosition counts rows downwards as fitRect does.
const char* const vertexShader = R"(
attribute vec2 unit;
uniform vec2 stageSize;
varying vec2 stagePosition;
void main()
{
    stagePosition = unit * stageSize;
    gl_Position = vec4(unit.x * 2.0 - 1.0, 1.0 - unit.y * 2.0, 0.0, 1.0);
}
)";

const char* const fragmentShader = R"(
uniform sampler2D picture;
uniform vec4 fitRect;
uniform float hasPicture;
uniform float opacity;
varying vec2 stagePosition;
void main()
{
    vec2 uv = (stagePosition - fitRect.xy) / fitRect.zw;
    vec3 colour = vec3(0.0);
    if (hasPicture > 0.5 && uv.x >= 0.0 && uv.y >= 0.0 && uv.x < 1.0 && uv.y < 1.0)
        colour = texture2D(picture, uv).rgb;
    gl_FragColor = vec4(colour * opacity, opacity);
}
)";

// The source colour arrives already multiplied by the opacity, so no factor here applies it again.
// For multiply with layer 0.5, opacity 0.5 and 0.5 below, the shader writes 0.25 and the result is
// 0.25 · 0.5 + 0.5 · (1 − 0.5) = 0.375.
void useBlendFunction(VisualBlendMode mode, bool firstLayer)
{
    GLenum source = GL_ONE;
    GLenum destination = GL_ONE_MINUS_SRC_ALPHA;
    if (! firstLayer)
    {
        switch (mode)
        {
            case VisualBlendMode::normal:      break;
            case VisualBlendMode::multiply:    source = GL_DST_COLOR; break;
            case VisualBlendMode::screen:      destination = GL_ONE_MINUS_SRC_COLOR; break;
            case VisualBlendMode::plusLighter: destination = GL_ONE; break;
        }
    }
    // The stage stays opaque: its alpha is never written by a layer.
    glBlendFuncSeparate(source, destination, GL_ZERO, GL_ONE);
}

} // namespace

StageGLRenderer::StageGLRenderer() = default;

StageGLRenderer::~StageGLRenderer()
{
    // GL objects must be freed in their context (release()); here only the CPU side goes.
}

bool StageGLRenderer::create(juce::String& failure)
{
    auto* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr)
    {
        failure = "no current OpenGL context";
        return false;
    }
    auto shader = std::make_unique<juce::OpenGLShaderProgram>(*context);
    if (! shader->addVertexShader(vertexShader) || ! shader->addFragmentShader(fragmentShader) || ! shader->link())
    {
        failure = shader->getLastError();
        return false;
    }
    // Stored only after linking, because isCreated and render take a non-null program as the sign
    // that drawing is possible.
    program = std::move(shader);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof unitSquare, unitSquare, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void StageGLRenderer::release()
{
    // Ids are dropped along with the objects, so a second call finds nothing to delete and a later
    // create starts afresh.
    for (auto& texture : textures)
        if (texture.id != 0)
            glDeleteTextures(1, &texture.id);
    textures.clear();
    if (vertexBuffer != 0)
        glDeleteBuffers(1, &vertexBuffer);
    vertexBuffer = 0;
    program.reset();
}

void StageGLRenderer::bindPicture(LayerTexture& texture, const std::shared_ptr<const ClipFrame>& frame)
{
    if (texture.id == 0)
    {
        glGenTextures(1, &texture.id);
        glBindTexture(GL_TEXTURE_2D, texture.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else
        glBindTexture(GL_TEXTURE_2D, texture.id);

    // Compares the pointer, not the pixels: a new picture must come in a new ClipFrame to be
    // uploaded.
    if (frame == texture.uploaded)
        return;
    const juce::Image::BitmapData pixels(frame->image, juce::Image::BitmapData::readOnly);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Rows may be padded, and GL counts the row length in pixels: a stride of 416 bytes at 4 bytes
    // a pixel is 104, even if the picture is 100 wide.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
    // Storage is reused only while the previous frame is still held. After render has let go of a
    // hidden layer's frame, the size is unknown here and the texture is specified anew.
    const bool sameSize = texture.uploaded != nullptr && texture.uploaded->image.getBounds() == frame->image.getBounds();
    if (sameSize)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixels.width, pixels.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.width, pixels.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     pixels.data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    texture.uploaded = frame;
}

void StageGLRenderer::render(const StageLayers& stage, int width, int height)
{
    glViewport(0, 0, width, height);
    // Depth and scissor state left by other drawing in this context could otherwise cut off the
    // clear or the quads.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (program == nullptr || width <= 0 || height <= 0)
        return;

    program->use();
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const GLint unit = glGetAttribLocation(program->getProgramID(), "unit");
    glEnableVertexAttribArray(static_cast<GLuint>(unit));
    glVertexAttribPointer(static_cast<GLuint>(unit), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glActiveTexture(GL_TEXTURE0);
    const auto uniform = [this](const char* name) { return glGetUniformLocation(program->getProgramID(), name); };
    glUniform2f(uniform("stageSize"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uniform("picture"), 0);
    glEnable(GL_BLEND);

    // The list only grows, so textures of layers that come and go are kept until release.
    if (textures.size() < stage.layers.size())
        textures.resize(stage.layers.size());
    for (std::size_t i = 0; i < stage.layers.size(); ++i)
    {
        const StageLayer& layer = stage.layers[i];
        const bool hasPicture = layer.frame != nullptr && layer.frame->image.isValid();
        juce::Rectangle<int> fit;
        if (hasPicture)
        {
            bindPicture(textures[i], layer.frame);
            fit = StageCompositor::fitRect(layer.frame->image.getWidth(), layer.frame->image.getHeight(), width, height);
        }
        // Without a picture the rectangle is empty; a size of at least 1 keeps the shader from
        // dividing by zero.
        glUniform4f(uniform("fitRect"), static_cast<float>(fit.getX()), static_cast<float>(fit.getY()),
                    static_cast<float>(std::max(1, fit.getWidth())), static_cast<float>(std::max(1, fit.getHeight())));
        glUniform1f(uniform("hasPicture"), hasPicture ? 1.0f : 0.0f);
        // Rounded to the same steps as the software path: 0.5 becomes 128, then 128 / 255, about
        // 0.502.
        glUniform1f(uniform("opacity"), StageCompositor::opacityStep(layer.opacity) / 255.0f);
        useBlendFunction(stage.blendMode, i == 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // Textures beyond the layers shown now let go of their frames (GL memory stays for the next layer).
    for (std::size_t i = stage.layers.size(); i < textures.size(); ++i)
        textures[i].uploaded.reset();

    glDisable(GL_BLEND);
    glDisableVertexAttribArray(static_cast<GLuint>(unit));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

juce::Image StageGLRenderer::readPixels(int width, int height)
{
    juce::Image image(juce::Image::ARGB, std::max(1, width), std::max(1, height), false, juce::SoftwareImageType());
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    std::vector<juce::uint8> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < height; ++y)
    {
        // GL returns the bottom row first, so for a height of 1080 image row 0 is taken from row
        // 1079.
        const auto* source = rows.data() + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4;
        std::memcpy(pixels.getLinePointer(y), source, static_cast<std::size_t>(width) * 4);
    }
    return image;
}

} // namespace tavo
