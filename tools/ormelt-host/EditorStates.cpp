/*
 * Holds a table of named editor scenes, each pairing an output layout with a function that brings
 * an EditorSession into that scene. The function is called once without an editor, when taps can
 * be replaced, and once with it open, when the window grows or buttons are clicked; it returns
 * early on the call it has no use for. Menus and popups are opened by clicks, each followed by a
 * wait for the component it should bring up. A step that fails comes back as a text, and an empty
 * optional means success.
 */
#include "EditorStates.h"

#include "EditorSession.h"

#include <dsp/DelayLineList.h>
#include <gui/components/ChannelConfigurationPopup.h>
#include <gui/components/MainView.h>
#include <gui/components/MenuView.h>
#include <gui/components/header/MainHeaderView.h>
#include <gui/components/rows/DelayLinePoint.h>
#include <gui/components/rows/GridView.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ormelt_host
{
namespace
{
using CS = juce::AudioChannelSet;

// Large enough for every row and four bars at the default zoom.
constexpr int largestWidth = 1800;
constexpr int largestHeight = 1400;

// Searches depth first, a parent before its children, and returns the first match or null.
// isShowing() needs visible parents and a window, so nothing is found before the editor is on the
// desktop.
template <typename ComponentType>
ComponentType* findShowing (juce::Component& root, const std::function<bool (ComponentType&)>& predicate = {})
{
    if (auto* c = dynamic_cast<ComponentType*> (&root); c != nullptr && c->isShowing() && (! predicate || predicate (*c)))
        return c;

    for (auto* child : root.getChildren())
        if (auto* found = findShowing<ComponentType> (*child, predicate))
            return found;

    return nullptr;
}

// Valid only while the editor is open: getEditor() is null before openEditor() and after
// closeEditor().
juce::Component& editorOf (EditorSession& session)
{
    return *session.getEditor();
}

// Gathers the ids of the lines it is told about, in the order of the first update of each. An
// update without a line adds nothing, and neither does one for a known id, so changing a listed
// line does not lengthen the loop that walks ids.
struct TapIds : DelayLineList::Subscriber
{
    void onDelayLineUpdated (int id, const DelayLine* line) override
    {
        if (line != nullptr && std::find (ids.begin(), ids.end(), id) == ids.end())
            ids.push_back (id);
    }

    std::vector<int> ids;
};

/** Taps at every quarter of the first four bars, each with values of its own in every row. */
void spreadSixteenTaps (DelayLineList& list)
{
    using PT = flat::ParameterType;
    list.removeAllDelayLines();

    // The positions run from 0.25 for the first tap to 4.0 for the last.
    for (int i = 0; i < 16; ++i)
        list.addDelayLineAtPosition (0.25 * (i + 1));

    TapIds taps;
    // ids is read straight afterwards, so this relies on subscribe() reporting the existing lines
    // before it returns.
    taps.subscribe (list);

    for (size_t i = 0; i < taps.ids.size(); ++i)
    {
        const auto id = taps.ids[i];
        // The position is worked out again from the index, which fits only if the ids arrive in
        // the order the taps were added: the third id is taken to sit at 0.75.
        const auto position = 0.25 * static_cast<double> (i + 1);
        // A sine around 0.5 that moves on by 0.9 radians per tap. The result stays within depth of
        // the middle, so a depth of 0.42 gives 0.08 to 0.92, inside the 0 to 1 range; the phase
        // makes the rows differ.
        const auto wave = [i] (double phase, double depth) {
            return static_cast<float> (0.5 + depth * std::sin (0.9 * static_cast<double> (i) + phase));
        };

        const std::pair<PT, double> singles[] { { PT::Volume, 0.0 }, { PT::Center, 1.1 }, { PT::LFE, 2.3 }, { PT::Pan, 0.7 }, { PT::FrontRear, 1.9 }, { PT::TopBottom, 2.9 } };

        for (const auto& [kind, phase] : singles)
            list.setPosition (id, position, kind, wave (phase, 0.42));

        // The offsets keep the two values of a tap apart: the first lies between 0.55 and 0.95,
        // the second between 0.05 and 0.45, so they never cross.
        list.setPosition (id, position, PT::LowPass, wave (0.4, 0.2) + 0.25f, PT::HiPass, wave (1.6, 0.2) - 0.25f);
        // Rounds to steps of 1/24: 0.51 becomes 12.24, then 12, then 0.5.
        list.setPosition (id, position, PT::Pitch, std::round (wave (2.1, 0.45) * 24.0f) / 24.0f);
    }
}

std::optional<juce::String> openSettingsMenu (EditorSession& session)
{
    auto& editor = editorOf (session);
    auto* header = findShowing<MainHeaderView> (editor);

    if (header == nullptr)
        return juce::String ("the editor shows no header");

    session.click (header->getSettingsButton(), header->getSettingsButton().getLocalBounds().getCentre().toFloat());

    if (! session.pumpUntil ([&editor] { return findShowing<MenuView> (editor) != nullptr; }))
        return juce::String ("the settings menu did not open");

    return {};
}

//==============================================================================
std::optional<juce::String> setUpDefault (EditorSession&, bool)
{
    // The session's constructor has already waited for the default state.
    return {};
}

std::optional<juce::String> setUpSurround (EditorSession& session, bool editorOpen)
{
    if (editorOpen)
        session.growEditor (largestWidth, largestHeight);

    return {};
}

std::optional<juce::String> setUpSixteenTaps (EditorSession& session, bool editorOpen)
{
    // The taps are replaced on the call without an editor, so the window opens with them in place
    // and the second call only resizes it.
    if (! editorOpen)
        spreadSixteenTaps (session.getContext().getDelayLineList());
    else
        session.growEditor (largestWidth, largestHeight);

    return {};
}

std::optional<juce::String> setUpSettingsMenu (EditorSession& session, bool editorOpen)
{
    return editorOpen ? openSettingsMenu (session) : std::nullopt;
}

std::optional<juce::String> setUpPointMenu (EditorSession& session, bool editorOpen)
{
    if (! editorOpen)
        return {};

    auto& editor = editorOf (session);
    // The second point of the top row: the tap at half a bar.
    std::vector<DelayLinePoint*> points;
    // The predicate returns false for every point, so the search never stops early and walks the
    // whole tree. The points are collected on the side, and the null result is ignored.
    findShowing<DelayLinePoint> (editor, [&points, &editor] (DelayLinePoint& p) {
        // Only points a click can reach, not those scrolled out of sight.
        if (editor.getComponentAt (editor.getLocalPoint (&p, p.getLocalBounds().getCentre())) == &p)
            points.push_back (&p);

        return false;
    });

    if (points.size() < 2)
        return juce::String ("the grid shows fewer than two delay points");

    // The order in the component tree need not be the order on screen, so the points are sorted by
    // row, then from left to right. Corners at (300, 40), (100, 90) and (150, 40) become (150,
    // 40), (300, 40), (100, 90), and the one at index 1 is the second of the top row.
    std::sort (points.begin(), points.end(), [&editor] (auto* a, auto* b) {
        const auto pa = editor.getLocalPoint (a, juce::Point<int>()), pb = editor.getLocalPoint (b, juce::Point<int>());
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });

    auto& point = *points[1];
    session.rightClick (point, point.getLocalBounds().getCentre().toFloat());

    if (! session.pumpUntil ([&editor] { return findShowing<juce::CallOutBox> (editor) != nullptr; }))
        return juce::String ("the delay point's menu did not open");

    return {};
}

std::optional<juce::String> setUpChannelPopup (EditorSession& session, bool editorOpen)
{
    if (! editorOpen)
        return {};

    // The optional holds the reason for a failure, so a true value here means the menu did not
    // open.
    if (auto failed = openSettingsMenu (session))
        return failed;

    auto& editor = editorOf (session);
    // The button is found by the text it shows, so a new label in the plug-in has to be followed
    // here.
    auto* button = findShowing<juce::Button> (editor, [] (juce::Button& b) { return b.getButtonText() == "Channel config"; });

    if (button == nullptr)
        return juce::String ("the settings menu has no \"Channel config\" button");

    session.click (*button, button->getLocalBounds().getCentre().toFloat());

    if (! session.pumpUntil ([&editor] { return findShowing<ChannelConfigurationPopup> (editor) != nullptr; }))
        return juce::String ("the channel configuration popup did not open");

    return {};
}

std::optional<juce::String> setUpZoomedAndScrolled (EditorSession& session, bool editorOpen)
{
    if (! editorOpen)
        return {};

    auto* view = findShowing<MainView> (editorOf (session));

    if (view == nullptr)
        return juce::String ("the editor shows no main view");

    for (int i = 0; i < 3; ++i)
        session.click (view->getZoomInButton(), view->getZoomInButton().getLocalBounds().getCentre().toFloat());

    // Half a bar to the right, where the last default taps still show, and one row down.
    const auto barWidth = session.getContext().getTimelineSettings().zoom * 300.0;
    // The zoom is read after the three clicks, so the offset follows it: a zoom of 2 makes a bar
    // 600 pixels wide and scrolls by 300.
    view->getGridViewport().setViewPosition (juce::roundToInt (0.5 * barWidth), 150);
    session.settle();
    return {};
}
} // namespace

const std::vector<EditorState>& getEditorStates()
{
    // Built on the first call and kept until the program ends, so the pointers findEditorState()
    // returns into it stay valid.
    static const std::vector<EditorState> states {
        { "default", "stereo to stereo, the default state", &CS::stereo, &setUpDefault },
        { "surround-7.1.4", "stereo to 7.1.4: every row, the window at its largest", &CS::create7point1point4, &setUpSurround },
        { "taps-16", "stereo to 7.1.4, 16 taps over four bars with values of their own", &CS::create7point1point4, &setUpSixteenTaps },
        { "settings-menu", "the settings menu open", &CS::stereo, &setUpSettingsMenu },
        { "point-menu", "the menu of the volume row's point at half a bar open", &CS::stereo, &setUpPointMenu },
        { "channel-popup", "the channel configuration popup open", &CS::stereo, &setUpChannelPopup },
        { "zoomed-scrolled", "stereo to 7.1.4, three zoom steps in, scrolled half a bar right and a row down", &CS::create7point1point4, &setUpZoomedAndScrolled },
    };
    return states;
}

const EditorState* findEditorState (const juce::String& name)
{
    for (const auto& state : getEditorStates())
        if (name == state.name)
            return &state;

    return nullptr;
}
} // namespace ormelt_host
