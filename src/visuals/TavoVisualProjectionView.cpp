/*
 * Chooses what the projection shows from the engine's active clips and supplies its layers to one
 * drawing surface. A change of the list runs followActivePlayers, which selects the content
 * through show and then passes the clips to the stage view. Drawing pulls in the other direction:
 * layersForFrame asks the current child view for its layers, or builds the title from a cached
 * image.
 */
#include "visuals/TavoVisualProjectionView.h"

#include "controls/TavoLookAndFeel.h"
#include "visuals/TavoVisualEngine.h"

namespace tavo {

TavoVisualProjectionView::TavoVisualProjectionView(TavoVisualEngine& engine, Language viewLanguage,
                                                   VisualBlendMode mode, std::optional<std::string> backgroundPath,
                                                   RenderPath renderPath)
    : StageSurface(renderPath),
      visualEngine(engine),
      language(viewLanguage),
      blendMode(mode),
      backgroundVideoPath(std::move(backgroundPath))
{
    setSize(minimumWidth, minimumHeight);
    activePlayersSubscription = visualEngine.activePlayers.subscribe([this](const auto&) { followActivePlayers(); });
    // Picks the starting content from the list as it stands, so a view made while clips are active
    // opens on the stage.
    followActivePlayers();
}

TavoVisualProjectionView::~TavoVisualProjectionView()
{
    // Drawing ends first because layersForFrame reads the child views; the subscription goes next,
    // so no change of the list can recreate a view during teardown.
    stopDrawing();
    activePlayersSubscription.reset();
    stage.reset();
    background.reset();
}

void TavoVisualProjectionView::followActivePlayers()
{
    const auto& players = visualEngine.activePlayers.get();
    if (! players.empty())
        show(Content::stage);
    else if (backgroundVideoPath.has_value() && ! backgroundVideoPath->empty())
        show(Content::background);
    else
        show(Content::title);
    // Comes after show, which creates the stage view this fills and leaves it null for other
    // content.
    if (stage != nullptr)
        stage->setPlayers(players);
    advanceFrameSoon(); // a note's clip is drawn now, not at the next display refresh
}

void TavoVisualProjectionView::show(Content next)
{
    // Going from one active clip to two keeps the same stage view. The title has no child view, so
    // it matches on the enum alone.
    if (next == shown && (next == Content::title || stage != nullptr || background != nullptr))
        return;
    shown = next;
    stage.reset();
    background.reset();
    const auto hosted = StageSurface::RenderPath::hosted;
    if (next == Content::stage)
    {
        stage = std::make_unique<TavoVisualStageView>(visualEngine.mainScheduler(), hosted);
        stage->setBlendMode(blendMode);
        addAndMakeVisible(*stage);
    }
    else if (next == Content::background)
    {
        background = std::make_unique<TavoVisualBackgroundVideoView>(*backgroundVideoPath, visualEngine.playerContext(),
                                                                     hosted);
        addAndMakeVisible(*background);
    }
    // Gives the new child view its bounds, since no resize of the window follows a content switch.
    resized();
}

void TavoVisualProjectionView::resized()
{
    if (stage != nullptr)
        stage->setBounds(getLocalBounds());
    if (background != nullptr)
        background->setBounds(getLocalBounds());
    title.reset();
    StageSurface::resized();
}

juce::Image TavoVisualProjectionView::drawTitle(int width, int height, float scale)
{
    juce::Image image(juce::Image::ARGB, std::max(1, width), std::max(1, height), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.setFont(TavoLookAndFeel::font(40.0f * scale, TavoLookAndFeel::Weight::bold));
    g.drawText(titleText, image.getBounds(), juce::Justification::centred, false);
    return image;
}

StageLayers TavoVisualProjectionView::titleLayers()
{
    const double scale = std::max(1.0, static_cast<double>(juce::Desktop::getInstance().getGlobalScaleFactor()));
    const int width = std::max(1, juce::roundToInt(getWidth() * scale));
    const int height = std::max(1, juce::roundToInt(getHeight() * scale));
    // At 640 x 360 and scale 1.5 the image is 960 x 540 pixels, and is reused until either number
    // changes. A new frame object replaces the old one, so a frame already handed out keeps its
    // picture.
    if (title == nullptr || title->image.getWidth() != width || title->image.getHeight() != height)
    {
        title = std::make_shared<ClipFrame>();
        title->image = drawTitle(width, height, static_cast<float>(scale));
    }
    StageLayers layers;
    layers.layers.push_back({ title, 1.0f });
    return layers;
}

StageLayers TavoVisualProjectionView::layersForFrame()
{
    switch (shown)
    {
        case Content::stage:      return stage != nullptr ? stage->layersForFrame() : StageLayers {};
        case Content::background: return background != nullptr ? background->layersForFrame() : StageLayers {};
        case Content::title:      return titleLayers();
    }
    return {};
}

} // namespace tavo
