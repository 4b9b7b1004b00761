/*
 * Turns icon values into filled outlines and lays out lines of text that mix words with icons.
 * Each icon is described once, in grid units, as lines to stroke and shapes to fill; path()
 * strokes, merges and scales them, and draw() moves the result into place. For text, splitRuns()
 * cuts the string into words and icons by looking characters up through forSymbol(). textWidth()
 * and drawText() both measure those runs with runWidth(), so a measured width matches what is
 * drawn.
 */
#include "controls/TavoIcons.h"

#include <array>
#include <utility>
#include <vector>

namespace tavo::TavoIcons {

namespace {

constexpr float grid = 24.0f; // icons are designed on a 24 × 24 grid

// An icon as lines to stroke and shapes to fill, in grid units.
struct Shape
{
    // Centre lines without thickness; path() gives them their width, so one shape serves every
    // text weight.
    juce::Path strokes;
    juce::Path fills;
};

// Collects the parts of one Shape. Each call appends to the strokes or the fills and returns the
// builder, so calls can be chained; coordinates are grid units with y pointing down.
struct Builder
{
    Shape shape;

    Builder& line(float x1, float y1, float x2, float y2)
    {
        shape.strokes.startNewSubPath(x1, y1);
        shape.strokes.lineTo(x2, y2);
        return *this;
    }
    Builder& polyline(std::initializer_list<juce::Point<float>> points, bool closed = false)
    {
        bool first = true;
        for (auto p : points)
        {
            if (first)
                shape.strokes.startNewSubPath(p);
            else
                shape.strokes.lineTo(p);
            first = false;
        }
        // Closing joins the last point to the first with a proper corner; an open line would end
        // in two separate caps there.
        if (closed)
            shape.strokes.closeSubPath();
        return *this;
    }
    Builder& roundedRect(float x, float y, float w, float h, float r)
    {
        shape.strokes.addRoundedRectangle(x, y, w, h, r);
        return *this;
    }
    Builder& circle(float cx, float cy, float r)
    {
        shape.strokes.addEllipse(cx - r, cy - r, 2 * r, 2 * r);
        return *this;
    }
    Builder& dot(float cx, float cy, float r)
    {
        shape.fills.addEllipse(cx - r, cy - r, 2 * r, 2 * r);
        return *this;
    }
    Builder& filledPolygon(std::initializer_list<juce::Point<float>> points)
    {
        bool first = true;
        for (auto p : points)
        {
            if (first)
                shape.fills.startNewSubPath(p);
            else
                shape.fills.lineTo(p);
            first = false;
        }
        shape.fills.closeSubPath();
        return *this;
    }
    Builder& filledRoundedRect(float x, float y, float w, float h, float r)
    {
        shape.fills.addRoundedRectangle(x, y, w, h, r);
        return *this;
    }
};

// Two mirrored bulbs that meet at the grid's centre, (12, 12), between a top and a bottom bar,
// with a filled triangle of sand in the lower one.
Shape hourglass()
{
    Builder b;
    b.line(6, 3, 18, 3).line(6, 21, 18, 21);
    b.shape.strokes.startNewSubPath(7.5f, 3);
    b.shape.strokes.lineTo(7.5f, 6.5f);
    b.shape.strokes.quadraticTo(7.5f, 9.5f, 12, 12);
    b.shape.strokes.quadraticTo(16.5f, 9.5f, 16.5f, 6.5f);
    b.shape.strokes.lineTo(16.5f, 3);
    b.shape.strokes.startNewSubPath(7.5f, 21);
    b.shape.strokes.lineTo(7.5f, 17.5f);
    b.shape.strokes.quadraticTo(7.5f, 14.5f, 12, 12);
    b.shape.strokes.quadraticTo(16.5f, 14.5f, 16.5f, 17.5f);
    b.shape.strokes.lineTo(16.5f, 21);
    b.filledPolygon({ { 9, 20 }, { 15, 20 }, { 12, 16.5f } });
    return b.shape;
}

Shape trash()
{
    Builder b;
    b.line(4, 6, 20, 6).polyline({ { 9, 6 }, { 9, 3.5f }, { 15, 3.5f }, { 15, 6 } });
    b.polyline({ { 6, 6 }, { 7, 20.5f }, { 17, 20.5f }, { 18, 6 } });
    b.line(10, 10, 10, 17).line(14, 10, 14, 17);
    return b.shape;
}

Shape powerplug()
{
    Builder b;
    b.shape.strokes.startNewSubPath(7, 9);
    b.shape.strokes.lineTo(17, 9);
    b.shape.strokes.lineTo(17, 12.5f);
    b.shape.strokes.quadraticTo(17, 17, 12, 17);
    b.shape.strokes.quadraticTo(7, 17, 7, 12.5f);
    b.shape.strokes.closeSubPath();
    b.line(10, 9, 10, 4).line(14, 9, 14, 4).line(12, 17, 12, 21);
    return b.shape;
}

Shape waveform()
{
    Builder b;
    // Bar heights, each centred on y = 12 and spaced 3 units apart from x = 3 to x = 21. The third
    // bar, for example, is at x = 9 with height 16 and runs from y = 4 to y = 20.
    const float heights[] = { 4, 10, 16, 8, 14, 6, 10 };
    for (int i = 0; i < 7; ++i)
    {
        const float x = 3.0f + 3.0f * static_cast<float>(i);
        b.line(x, 12 - heights[i] / 2, x, 12 + heights[i] / 2);
    }
    return b.shape;
}

// Makes the shape of one icon. There is no default case, so an enumerator without a case here
// would give an empty shape and draw nothing.
Shape build(Icon icon)
{
    Builder b;
    switch (icon)
    {
    case Icon::minus: b.line(5, 12, 19, 12); break;
    case Icon::plus: b.line(12, 5, 12, 19).line(5, 12, 19, 12); break;
    case Icon::checkmark: b.polyline({ { 5, 12.5f }, { 10, 17.5f }, { 19, 6.5f } }); break;
    case Icon::hourglass: return hourglass();
    case Icon::warning:
        b.polyline({ { 12, 3 }, { 22, 20.5f }, { 2, 20.5f } }, true).line(12, 9, 12, 14.5f).dot(12, 17.5f, 1.3f);
        break;
    case Icon::ellipsisVertical: b.dot(12, 5, 1.9f).dot(12, 12, 1.9f).dot(12, 19, 1.9f); break;
    case Icon::trash: return trash();
    case Icon::pencil:
        b.polyline({ { 4, 20 }, { 5, 15.5f }, { 16, 4.5f }, { 19.5f, 8 }, { 8.5f, 19 } }, true).line(13.5f, 7, 17, 10.5f);
        break;
    case Icon::lineThreeHorizontal: b.line(4, 7, 20, 7).line(4, 12, 20, 12).line(4, 17, 20, 17); break;
    case Icon::chevronUp: b.polyline({ { 6, 15 }, { 12, 9 }, { 18, 15 } }); break;
    case Icon::chevronDown: b.polyline({ { 6, 9 }, { 12, 15 }, { 18, 9 } }); break;
    case Icon::powerplug: return powerplug();
    case Icon::waveform: return waveform();
    case Icon::rectangleOnRectangle:
        // The rear rectangle is only the part that shows: its line starts on the front one's top
        // edge (y = 9) and ends on its right edge (x = 3 + 13 = 16). The two icons below with a
        // sheet behind another work the same way, so moving a front rectangle means moving these
        // end points too.
        b.roundedRect(3, 9, 13, 11, 1.5f).polyline({ { 7.5f, 9 }, { 7.5f, 4 }, { 21, 4 }, { 21, 15 }, { 16, 15 } });
        break;
    case Icon::stopFill: b.filledRoundedRect(5, 5, 14, 14, 2); break;
    case Icon::playFill: b.filledPolygon({ { 7, 4 }, { 20, 12 }, { 7, 20 } }); break;
    case Icon::scissors:
        b.circle(6.5f, 17.5f, 3).circle(17.5f, 17.5f, 3).line(8.5f, 15, 17, 3.5f).line(15.5f, 15, 7, 3.5f);
        break;
    case Icon::docOnDoc:
        b.roundedRect(4, 8, 11, 13, 1.5f).polyline({ { 8.5f, 8 }, { 8.5f, 3 }, { 20, 3 }, { 20, 16 }, { 15, 16 } });
        break;
    case Icon::docOnClipboard:
        b.roundedRect(5, 4.5f, 14, 16.5f, 1.5f).roundedRect(9, 2.5f, 6, 3.5f, 1).line(8.5f, 11, 15.5f, 11).line(8.5f, 15, 15.5f, 15);
        break;
    case Icon::plusSquareOnSquare:
        b.roundedRect(3, 8, 13, 13, 1.5f).polyline({ { 8, 8 }, { 8, 3 }, { 21, 3 }, { 21, 16 }, { 16, 16 } });
        // The plus is centred on the front square: 3 + 13 / 2 = 9.5 across and 8 + 13 / 2 = 14.5
        // down.
        b.line(9.5f, 11, 9.5f, 18).line(6, 14.5f, 13, 14.5f);
        break;
    }
    return b.shape;
}

// Builds all shapes on the first call and keeps them for the life of the program. The enum value
// is the array index, so enumerators must run from 0 without gaps, and iconCount must still be
// taken from the last one when an icon is added.
const Shape& shapeOf(Icon icon)
{
    static const auto shapes = [] {
        std::array<Shape, iconCount> all;
        for (int i = 0; i < iconCount; ++i)
            all[static_cast<size_t>(i)] = build(static_cast<Icon>(i));
        return all;
    }();
    return shapes[static_cast<size_t>(icon)];
}

// Line width in grid units, not points, as path() scales it along with the shape. Bold at 10
// points comes out as 2.4 × 10 / 24 = 1 point.
float strokeWidth(TavoLookAndFeel::Weight weight)
{
    switch (weight)
    {
    case TavoLookAndFeel::Weight::regular: return 1.6f;
    case TavoLookAndFeel::Weight::medium: return 1.8f;
    case TavoLookAndFeel::Weight::semibold: return 2.0f;
    case TavoLookAndFeel::Weight::bold: return 2.4f;
    case TavoLookAndFeel::Weight::black: return 2.8f;
    }
    return 1.6f;
}

struct Named
{
    Icon icon;
    std::string_view name;
    std::string_view character; // empty when the symbol has no character of its own
};

// The lookup table for both directions. Searches take the first matching row, so names and
// characters must be unique, and an icon without a row can't be found by name and has an empty
// name.
constexpr Named names[] = {
    { Icon::minus, "minus", "" },
    { Icon::plus, "plus", "" },
    { Icon::checkmark, "checkmark", "" },
    { Icon::hourglass, "hourglass", "\xe2\x8f\xb3" },      // U+23F3
    { Icon::warning, "exclamationmark.triangle", "\xe2\x9a\xa0" }, // U+26A0
    { Icon::ellipsisVertical, "ellipsis.vertical", "\xe2\x8b\xae" }, // U+22EE
    { Icon::trash, "trash", "" },
    { Icon::pencil, "pencil", "" },
    { Icon::lineThreeHorizontal, "line.3.horizontal", "" },
    { Icon::chevronUp, "chevron.up", "" },
    { Icon::chevronDown, "chevron.down", "" },
    { Icon::powerplug, "powerplug", "" },
    { Icon::waveform, "waveform", "" },
    { Icon::rectangleOnRectangle, "rectangle.on.rectangle", "" },
    { Icon::stopFill, "stop.fill", "" },
    { Icon::playFill, "play.fill", "" },
    { Icon::scissors, "scissors", "" },
    { Icon::docOnDoc, "doc.on.doc", "" },
    { Icon::docOnClipboard, "doc.on.clipboard", "" },
    { Icon::plusSquareOnSquare, "plus.square.on.square", "" },
};

// A piece of a line of text: plain text, or one symbol drawn as an icon.
struct Run
{
    juce::String text;
    std::optional<Icon> icon;
};

// Cuts the text into runs in reading order, one code point at a time. "⚠  Error" gives an icon run
// followed by the text run "  Error", spaces included; empty text gives no runs.
std::vector<Run> splitRuns(const juce::String& text)
{
    std::vector<Run> runs;
    juce::String pending;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const juce::String character = juce::String::charToString(*p);
        const auto icon = forSymbol(std::string_view(character.toRawUTF8()));
        if (icon && *p > 0x7f) // only the symbol characters, never a plain word
        {
            // The text gathered so far has to go in before the icon to keep the order. The
            // exchange also empties it, ready for the text after the icon.
            if (pending.isNotEmpty())
                runs.push_back({ std::exchange(pending, {}), std::nullopt });
            runs.push_back({ {}, icon });
        }
        else
        {
            pending += character;
        }
    }
    if (pending.isNotEmpty())
        runs.push_back({ pending, std::nullopt });
    return runs;
}

// An icon takes a slot as wide as the font's point height, the same size drawText() passes to
// draw(); the two must stay equal or icons would overlap their neighbours or leave gaps.
float runWidth(const Run& run, const juce::Font& font)
{
    return run.icon ? font.getHeightInPoints() : font.getStringWidthFloat(run.text);
}

} // namespace

std::optional<Icon> forSymbol(std::string_view nameOrCharacter)
{
    // The check for an empty character keeps an empty argument from matching the first row that
    // has no character of its own.
    for (const auto& n : names)
        if (n.name == nameOrCharacter || (! n.character.empty() && n.character == nameOrCharacter))
            return n.icon;
    return std::nullopt;
}

std::string_view name(Icon icon)
{
    for (const auto& n : names)
        if (n.icon == icon)
            return n.name;
    return {};
}

juce::Path path(Icon icon, float side, TavoLookAndFeel::Weight weight)
{
    const auto& shape = shapeOf(icon);
    juce::Path outline;
    // Stroking comes before scaling, so the line thickness grows and shrinks with the icon. The
    // round caps and joints reach half a line width beyond the points given in the shapes.
    juce::PathStrokeType(strokeWidth(weight), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(outline, shape.strokes);
    outline.addPath(shape.fills);
    outline.applyTransform(juce::AffineTransform::scale(side / grid));
    return outline;
}

void draw(juce::Graphics& g, Icon icon, juce::Rectangle<float> area, float points, juce::Colour colour,
          TavoLookAndFeel::Weight weight)
{
    auto outline = path(icon, points, weight);
    // Only the centre of the area matters: the icon is neither shrunk nor clipped to it, so a
    // point size larger than the area spills over evenly on both sides.
    const auto square = juce::Rectangle<float>(points, points).withCentre(area.getCentre());
    outline.applyTransform(juce::AffineTransform::translation(square.getX(), square.getY()));
    g.setColour(colour);
    g.fillPath(outline);
}

float textWidth(const juce::String& text, const juce::Font& font)
{
    float width = 0.0f;
    for (const auto& run : splitRuns(text))
        width += runWidth(run, font);
    return width;
}

void drawText(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
              juce::Colour colour, juce::Justification justification, TavoLookAndFeel::Weight weight)
{
    // The total width must be known before the first run is placed, because centred and
    // right-aligned lines start at a position that depends on it.
    const auto runs = splitRuns(text);
    float total = 0.0f;
    for (const auto& run : runs)
        total += runWidth(run, font);

    // Left is the fallback when neither flag is set. With an area from 0 to 100 and runs 40 wide
    // in total, the line starts at 0, 30 when centred or 60 when right-aligned. Vertical flags
    // have no effect, since both kinds of run are centred in the area's height.
    float x = area.getX();
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        x = area.getCentreX() - total / 2.0f;
    else if (justification.testFlags(juce::Justification::right))
        x = area.getRight() - total;

    g.setFont(font);
    for (const auto& run : runs)
    {
        const float width = runWidth(run, font);
        const auto slot = juce::Rectangle<float>(x, area.getY(), width, area.getHeight());
        if (run.icon)
            draw(g, *run.icon, slot, font.getHeightInPoints(), colour, weight);
        else
        {
            g.setColour(colour);
            // The extra unit gives the text slack against rounding in its measured width; x still
            // advances by the plain width, so later runs don't shift.
            g.drawText(run.text, slot.withWidth(width + 1.0f), juce::Justification::centredLeft, false);
        }
        x += width;
    }
}

} // namespace tavo::TavoIcons
