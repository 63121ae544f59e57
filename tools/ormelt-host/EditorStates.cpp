#include "EditorStates.h"

#include "EditorSession.h"

#include <dsp/DelayLineList.h>
#include <model/ViewSettings.h>

#include <algorithm>
#include <cmath>
#include <utility>

// The editor's views join the build one by one; a scene that needs a view this build lacks is
// skipped and says which.
#if __has_include(<gui/components/MainView.h>)
 #include <gui/components/MainView.h>
 #define ORMELT_HOST_HAS_MAIN_VIEW 1
#endif
#if __has_include(<gui/components/rows/GridView.h>)
 #include <gui/components/rows/GridView.h>
 #define ORMELT_HOST_HAS_GRID 1
#endif
#if __has_include(<gui/components/rows/DelayLinePoint.h>) && __has_include(<gui/components/rows/SingleParameterContextMenu.h>)
 #include <gui/components/rows/DelayLinePoint.h>
 #define ORMELT_HOST_HAS_POINT_MENU 1
#endif
#if __has_include(<gui/components/header/MainHeaderView.h>)
 #include <gui/components/header/MainHeaderView.h>
 #define ORMELT_HOST_HAS_HEADER 1
#endif
#if __has_include(<gui/components/MenuView.h>)
 #include <gui/components/MenuView.h>
 #define ORMELT_HOST_HAS_SETTINGS_MENU 1
#endif
#if __has_include(<gui/components/ChannelConfigurationPopup.h>)
 #include <gui/components/ChannelConfigurationPopup.h>
 #define ORMELT_HOST_HAS_CHANNEL_POPUP 1
#endif

namespace ormelt_host
{
namespace
{
using CS = juce::AudioChannelSet;

// Large enough for every row and four bars at the default zoom.
constexpr int largestWidth = 1800;
constexpr int largestHeight = 1400;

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

[[maybe_unused]] juce::Component& editorOf (EditorSession& session)
{
    return *session.getEditor();
}

#if ORMELT_HOST_HAS_GRID
constexpr const char* gridMissing = nullptr;
#else
constexpr const char* gridMissing = "grid of parameter rows";
#endif
#if ORMELT_HOST_HAS_SETTINGS_MENU
constexpr const char* settingsMissing = nullptr;
#else
constexpr const char* settingsMissing = "settings menu";
#endif
#if ORMELT_HOST_HAS_POINT_MENU
constexpr const char* pointMenuMissing = nullptr;
#else
constexpr const char* pointMenuMissing = "delay points with menus";
#endif
#if ORMELT_HOST_HAS_SETTINGS_MENU && ORMELT_HOST_HAS_CHANNEL_POPUP
constexpr const char* channelPopupMissing = nullptr;
#else
constexpr const char* channelPopupMissing = "settings menu with the channel configuration popup";
#endif
#if ORMELT_HOST_HAS_MAIN_VIEW
constexpr const char* mainViewMissing = nullptr;
#else
constexpr const char* mainViewMissing = "main view";
#endif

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

    for (int i = 0; i < 16; ++i)
        list.addDelayLineAtPosition (0.25 * (i + 1));

    TapIds taps;
    taps.subscribe (list);

    for (size_t i = 0; i < taps.ids.size(); ++i)
    {
        const auto id = taps.ids[i];
        const auto position = 0.25 * static_cast<double> (i + 1);
        const auto wave = [i] (double phase, double depth) {
            return static_cast<float> (0.5 + depth * std::sin (0.9 * static_cast<double> (i) + phase));
        };

        const std::pair<PT, double> singles[] { { PT::Volume, 0.0 }, { PT::Center, 1.1 }, { PT::LFE, 2.3 }, { PT::Pan, 0.7 }, { PT::FrontRear, 1.9 }, { PT::TopBottom, 2.9 } };

        for (const auto& [kind, phase] : singles)
            list.setPosition (id, position, kind, wave (phase, 0.42));

        list.setPosition (id, position, PT::LowPass, wave (0.4, 0.2) + 0.25f, PT::HiPass, wave (1.6, 0.2) - 0.25f);
        list.setPosition (id, position, PT::Pitch, std::round (wave (2.1, 0.45) * 24.0f) / 24.0f);
    }
}

#if ORMELT_HOST_HAS_SETTINGS_MENU
std::optional<juce::String> openSettingsMenu (EditorSession& session)
{
    auto& editor = editorOf (session);
 #if ORMELT_HOST_HAS_HEADER
    if (auto* header = findShowing<MainHeaderView> (editor))
        session.click (header->getSettingsButton(), header->getSettingsButton().getLocalBounds().getCentre().toFloat());
    else
        session.getContext().getViewSettings().settingsMenuOpen = true;
 #else
    session.getContext().getViewSettings().settingsMenuOpen = true;
 #endif

    if (! session.pumpUntil ([&editor] { return findShowing<MenuView> (editor) != nullptr; }))
        return juce::String ("the settings menu did not open");

    return {};
}
#endif

//==============================================================================
std::optional<juce::String> setUpDefault (EditorSession&, bool)
{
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
    if (! editorOpen)
        spreadSixteenTaps (session.getContext().getDelayLineList());
    else
        session.growEditor (largestWidth, largestHeight);

    return {};
}

std::optional<juce::String> setUpSettingsMenu (EditorSession& session, bool editorOpen)
{
#if ORMELT_HOST_HAS_SETTINGS_MENU
    return editorOpen ? openSettingsMenu (session) : std::nullopt;
#else
    juce::ignoreUnused (session, editorOpen);
    return {};
#endif
}

std::optional<juce::String> setUpPointMenu (EditorSession& session, bool editorOpen)
{
#if ORMELT_HOST_HAS_POINT_MENU
    if (! editorOpen)
        return {};

    auto& editor = editorOf (session);
    // The second point of the top row: the tap at half a bar.
    std::vector<DelayLinePoint*> points;
    findShowing<DelayLinePoint> (editor, [&points, &editor] (DelayLinePoint& p) {
        // Only points a click can reach, not those scrolled out of sight.
        if (editor.getComponentAt (editor.getLocalPoint (&p, p.getLocalBounds().getCentre())) == &p)
            points.push_back (&p);

        return false;
    });

    if (points.size() < 2)
        return juce::String ("the grid shows fewer than two delay points");

    std::sort (points.begin(), points.end(), [&editor] (auto* a, auto* b) {
        const auto pa = editor.getLocalPoint (a, juce::Point<int>()), pb = editor.getLocalPoint (b, juce::Point<int>());
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });

    auto& point = *points[1];
    session.rightClick (point, point.getLocalBounds().getCentre().toFloat());

    if (! session.pumpUntil ([&editor] { return findShowing<juce::CallOutBox> (editor) != nullptr; }))
        return juce::String ("the delay point's menu did not open");

    return {};
#else
    juce::ignoreUnused (session, editorOpen);
    return {};
#endif
}

std::optional<juce::String> setUpChannelPopup (EditorSession& session, bool editorOpen)
{
#if ORMELT_HOST_HAS_SETTINGS_MENU && ORMELT_HOST_HAS_CHANNEL_POPUP
    if (! editorOpen)
        return {};

    if (auto failed = openSettingsMenu (session))
        return failed;

    auto& editor = editorOf (session);
    auto* button = findShowing<juce::Button> (editor, [] (juce::Button& b) { return b.getButtonText() == "Channel config"; });

    if (button == nullptr)
        return juce::String ("the settings menu has no \"Channel config\" button");

    session.click (*button, button->getLocalBounds().getCentre().toFloat());

    if (! session.pumpUntil ([&editor] { return findShowing<ChannelConfigurationPopup> (editor) != nullptr; }))
        return juce::String ("the channel configuration popup did not open");

    return {};
#else
    juce::ignoreUnused (session, editorOpen);
    return {};
#endif
}

std::optional<juce::String> setUpZoomedAndScrolled (EditorSession& session, bool editorOpen)
{
#if ORMELT_HOST_HAS_MAIN_VIEW
    if (! editorOpen)
        return {};

    auto* view = findShowing<MainView> (editorOf (session));

    if (view == nullptr)
        return juce::String ("the editor shows no main view");

    for (int i = 0; i < 3; ++i)
        session.click (view->getZoomInButton(), view->getZoomInButton().getLocalBounds().getCentre().toFloat());

    // Half a bar to the right, where the last default taps still show, and one row down.
    const auto barWidth = session.getContext().getTimelineSettings().zoom * 300.0;
    view->getGridViewport().setViewPosition (juce::roundToInt (0.5 * barWidth), 150);
    session.settle();
    return {};
#else
    juce::ignoreUnused (session, editorOpen);
    return {};
#endif
}
} // namespace

const std::vector<EditorState>& getEditorStates()
{
    static const std::vector<EditorState> states {
        { "default", "stereo to stereo, the default state", &CS::stereo, nullptr, &setUpDefault },
        { "surround-7.1.4", "stereo to 7.1.4: every row, the window at its largest", &CS::create7point1point4, gridMissing, &setUpSurround },
        { "taps-16", "stereo to 7.1.4, 16 taps over four bars with values of their own", &CS::create7point1point4, gridMissing, &setUpSixteenTaps },
        { "settings-menu", "the settings menu open", &CS::stereo, settingsMissing, &setUpSettingsMenu },
        { "point-menu", "the menu of the volume row's point at half a bar open", &CS::stereo, pointMenuMissing, &setUpPointMenu },
        { "channel-popup", "the channel configuration popup open", &CS::stereo, channelPopupMissing, &setUpChannelPopup },
        { "zoomed-scrolled", "stereo to 7.1.4, three zoom steps in, scrolled half a bar right and a row down", &CS::create7point1point4, mainViewMissing, &setUpZoomedAndScrolled },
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
