/*
 * Lays out the settings panel below its anchor and carries values between the controls and the
 * plugin context. Edits go out through the onClick and onReturnKey handlers; the context's reports
 * come back through the Updated overrides, which set the controls without notification. The last
 * reported tempo is kept apart from its text field, because that field is destroyed whenever the
 * view hides. Showing the view creates the text fields and starts listening for presses across the
 * desktop; hiding undoes both. The division menu is an owned overlay, made on demand and dropped
 * by a press outside its panel.
 */
#include "MenuView.h"

#include "ChannelConfigurationPopup.h"
#include "CustomDialogWindow.h"
#include "DialogParent.h"

#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>
#include <juce/logging/Log.h>
#include <juce/logging/Logging.h>
#include <model/PluginChannelConfiguration.h>

#include <BinaryData.h>

#include <cmath>

#ifndef ORMELT_ABOUT_URL
 #error "ORMELT_ABOUT_URL is set by the build (CMake cache setting of the same name)"
#endif

namespace
{
const juce::String subdivisionHelp ("Lets you choose different subdivisions for the Ormelt Delay editor window. The subdivisions do not change the tempo of the delays, "
                                    "they just help you visualise the beats better and let you snap to grid to the subdivision of your liking.");
// The curly quotes are written as UTF-8 byte escapes, so the text goes through fromUTF8; the plain
// char constructor of juce::String expects ASCII.
const auto tempoHelp = juce::String::fromUTF8 ("If \xe2\x80\x9cSync to host\xe2\x80\x9d is enabled, this field will show the tempo of the DAW and the text field becomes read-only. "
                                               "When \xe2\x80\x9cSync to host\xe2\x80\x9d is disabled you can enter a custom tempo.");
const juce::String hostSyncHelp ("When sync to host is enabled, Ormelt Delay will read the BPM and time signature from your DAW and the BPM text field becomes read-only.");
const auto snapHelp = juce::String::fromUTF8 ("Snap to grid places the delay points exactly on the vertical lines in the Ormelt Delay editor window. "
                                              "You can change the subdivision with the \xe2\x80\x9cSubdivisions\xe2\x80\x9d function in the settings menu.");
const juce::String tooltipsHelp ("Enables/disables the popup window tooltips.");
const juce::String versionHelp ("Version info for Ormelt Delay. When writing support, please provide this info. Double click to select all info.");

// The panel and its rows, relative to the panel's top-left corner.
const juce::Point<int> panelOffsetFromAnchor { -11, -5 }; // from the anchor's left and bottom edges
// Measured from the settings panel, not from the anchor: with the default anchor the panel starts
// at (600, 54), so the division panel asks for (678, 96).
const juce::Point<int> divisionPanelOffset { 78, 42 };

/** A panel's left edge moved left as far as needed to end inside the view, but never past its left edge. */
int keepInside (int x, int width, int viewWidth)
{
    // With a width of 162, an x of 600 stays 600 in a 900 px view and becomes 538 in a 700 px one.
    // In a view narrower than the panel the inner result is negative, so jmax pins the panel to 0
    // and its right side is cut off.
    return juce::jmax (0, juce::jmin (x, viewWidth - width));
}

void setUpLabel (juce::Label& label)
{
    label.setFont (getRalewayMediumFont (-1.0f));
    label.setColour (juce::Label::textColourId, Palette::textGrey);
    label.setJustificationType (juce::Justification::centredLeft);
}

void setUpCheckBox (CheckBoxWithLabel& box, const juce::String& text, const juce::String& help)
{
    box.setComponentID (text);
    box.label.setText (text, juce::dontSendNotification);
    // The label and the button each carry the help, because JUCE's tooltip window asks the
    // component under the pointer.
    box.label.setTooltip (help);
    box.button.setTooltip (help);
}
} // namespace

MenuView::MenuView (PluginContext& context)
    : urlLauncher ([] (const juce::URL& url) { return url.launchInDefaultBrowser(); }),
      settingsMenuOpen (context.getViewSettings().settingsMenuOpen)
{
    // 1. Subdivision
    setUpLabel (subdivisionLabel);
    subdivisionLabel.setTooltip (subdivisionHelp);
    addAndMakeVisible (subdivisionLabel);

    divisionValue.setComponentID ("Subdivision value");
    divisionValue.background = juce::ImageCache::getFromMemory (BinaryData::subdivision_background_png, BinaryData::subdivision_background_pngSize);
    divisionValue.label.setFont (getRobotoBoldFont (0.0f));
    divisionValue.label.setJustificationType (juce::Justification::centred);
    divisionValue.label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    divisionValue.label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    divisionValue.label.setColour (juce::Label::textColourId, Palette::textGrey);
    divisionValue.label.setTooltip (subdivisionHelp);
    divisionValue.onClick = [this] { toggleDivisionMenu(); };
    divisionValue.setWantsKeyboardFocus (true);
    addAndMakeVisible (divisionValue);

    // 2. Tempo
    setUpLabel (tempoLabel);
    tempoLabel.setTooltip (tempoHelp);
    addAndMakeVisible (tempoLabel);

    // 3. Host sync
    setUpCheckBox (hostSyncCheckBox, "Sync to host", hostSyncHelp);
    // The context is looked up at each click and may be null, in which case nothing is passed on.
    // Changes made elsewhere reach the box through onHostSyncEnabledUpdated.
    hostSyncCheckBox.button.onClick = [this] {
        if (auto* c = getPluginContext())
            c->setHostSyncEnabled (hostSyncCheckBox.button.getToggleState(), nullptr);
    };
    addAndMakeVisible (hostSyncCheckBox);

    // 4. Snap to grid: the box and the view setting share one value.
    setUpCheckBox (snapCheckBox, "Snap to grid", snapHelp);
    snapCheckBox.button.getToggleStateValue().referTo (context.getViewSettings().snapToGrid);
    addAndMakeVisible (snapCheckBox);

    // 5. Tooltips
    setUpCheckBox (tooltipsCheckBox, "Tooltips", tooltipsHelp);
    tooltipsCheckBox.button.onClick = [this] {
        if (auto* c = getPluginContext())
            c->setTooltipsEnabled (tooltipsCheckBox.button.getToggleState());
    };
    addAndMakeVisible (tooltipsCheckBox);

    // 6. Channel configuration
    channelButton.setButtonText ("Channel config");
    channelButton.font = getRalewayMediumFont (-1.0f);
    channelButton.textIndent = 7;
    channelButton.justification = juce::Justification::centredLeft;
    channelButton.onClick = [this] { openChannelConfiguration(); };
    addAndMakeVisible (channelButton);

    // 7. Separator
    addAndMakeVisible (separator);

    // 8. About
    const auto aboutHelp = "Link to " + getAboutUrl().getDomain();
    setUpLabel (aboutLabel);
    aboutLabel.setTooltip (aboutHelp);
    addAndMakeVisible (aboutLabel);

    aboutButton.setComponentID ("About link");
    // When the image cannot be decoded the button keeps the background it already has.
    if (const auto image = juce::ImageCache::getFromMemory (BinaryData::check_button_background_png, BinaryData::check_button_background_pngSize); image.isValid())
        aboutButton.background = image;
    aboutButton.setIcon (BinaryData::external_link_svg, (size_t) BinaryData::external_link_svgSize);
    aboutButton.setTooltip (aboutHelp);
    aboutButton.onClick = [this] { openAboutLink(); };
    addAndMakeVisible (aboutButton);

    // The tempo field (2.) and the version field (9.), in their places among the rest.
    createTextFields();

    // Comes last, so that any report the context sends from here on finds the controls and the
    // text fields built.
    subscribe (context);
}

MenuView::~MenuView()
{
    // The view can be destroyed while still visible, with no visibilityChanged to take the
    // listener off, and the desktop would keep a dangling pointer. Removing a listener that is not
    // registered does nothing.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

//==============================================================================
juce::URL MenuView::getAboutUrl()
{
    return juce::URL (ORMELT_ABOUT_URL);
}

juce::String MenuView::getVersionText()
{
    const auto build = Logging::collectBuildInformation();
    return juce::String (build.versionString) + " | build " + juce::String (build.buildNumber);
}

// A division of 8 reads "1/8", dotted "1/8." and triplet "1/8t"; any other note type adds no
// suffix.
juce::String MenuView::getSubdivisionText (const flat::GridSettingsT& settings)
{
    auto text = "1/" + juce::String (settings.division);

    if (settings.noteType == flat::NoteType::Dotted)
        text << ".";
    else if (settings.noteType == flat::NoteType::Triplet)
        text << "t";

    return text;
}

// getFloatValue reads the leading number and ignores what follows, so "120.5 bpm" gives 120.5 and
// "abc" gives 0. Negative, infinite and NaN values also come out as 0, so the result is finite and
// not below 0.
double MenuView::parseTempo (const juce::String& text)
{
    const auto value = static_cast<double> (text.getFloatValue());
    return std::isfinite (value) && value > 0.0 ? value : 0.0;
}

//==============================================================================
void MenuView::setAnchor (juce::Rectangle<int> settingsButtonBounds)
{
    if (settingsButtonBounds != anchor)
    {
        anchor = settingsButtonBounds;
        // A new anchor does not change the view's size, so JUCE would not call resized() by
        // itself.
        resized();
    }
}

void MenuView::resized()
{
    // The default anchor ends at y = 59 and starts at x = 611, which puts the panel at (600, 54)
    // in a 900 px view. The panel area must be set before the division menu is placed, since
    // getDivisionPanelPosition reads it back.
    const juce::Rectangle<int> panel (keepInside (anchor.getX() + panelOffsetFromAnchor.x, panelWidth, getWidth()),
                                      anchor.getBottom() + panelOffsetFromAnchor.y,
                                      panelWidth,
                                      panelHeight);
    setPanelArea (panel);

    const auto place = [&panel] (juce::Component& c, int x, int y, int w, int h) { c.setBounds (panel.getX() + x, panel.getY() + y, w, h); };
    place (subdivisionLabel, 15, 20, 75, 22);
    place (divisionValue, 95, 20, 47, 22);
    place (tempoLabel, 15, 57, 75, 22);

    // The layout can run while the view is hidden, when neither text field exists.
    if (tempoField != nullptr)
        place (*tempoField, 95, 57, 47, 22);

    place (hostSyncCheckBox, 20, 94, 122, 22);
    place (snapCheckBox, 20, 131, 122, 22);
    place (tooltipsCheckBox, 20, 168, 122, 22);
    place (channelButton, 13, 203, 136, 25);
    place (separator, 20, 241, 122, 1);
    place (aboutLabel, 15, 257, 100, 22);
    place (aboutButton, 120, 257, 22, 22);

    if (versionField != nullptr)
        place (*versionField, 15, 294, 122, 21);

    if (divisionMenu != nullptr)
    {
        divisionMenu->setBounds (getLocalBounds());
        divisionMenu->setPanelPosition (getDivisionPanelPosition());
    }
}

// Creates only the fields that are missing, so the constructor and visibilityChanged can both call
// it. The tempo field starts from shownBpm and shownBpmIsHost, which onBpmUpdated keeps current
// even while there is no field.
void MenuView::createTextFields()
{
    if (tempoField == nullptr)
    {
        tempoField = std::make_unique<MenuTextEditor>();
        tempoField->setComponentID ("Tempo");
        tempoField->editor.setSelectAllWhenFocused (true);
        tempoField->editor.setTooltip (tempoHelp);
        tempoField->editor.onReturnKey = [this] { applyTempo(); };
        tempoField->editor.setText (juce::String (shownBpm, 1), juce::dontSendNotification);
        tempoField->editor.setReadOnly (shownBpmIsHost);
        tempoField->editor.setEnabled (! shownBpmIsHost);
        // Inserted right after its label, so that a recreated field returns to the same place in
        // the child order instead of landing on top of the controls added later.
        addAndMakeVisible (*tempoField, getIndexOfChildComponent (&tempoLabel) + 1);
    }

    if (versionField == nullptr)
    {
        versionField = std::make_unique<juce::TextEditor> ("Version");
        versionField->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        versionField->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        versionField->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        versionField->setColour (juce::TextEditor::textColourId, Palette::textGrey);
        versionField->setColour (juce::TextEditor::highlightedTextColourId, Palette::textGrey);
        versionField->setFont (getRalewayMediumFont (-1.0f));
        versionField->setReadOnly (true);
        versionField->setIndents (4, 1);
        // Set after the font and the text colour, which a juce::TextEditor applies to text
        // inserted afterwards.
        versionField->setText (getVersionText(), false);
        versionField->setCaretPosition (0);
        versionField->setTooltip (versionHelp);
        addAndMakeVisible (*versionField, getIndexOfChildComponent (&aboutButton) + 1);
    }

    // A new field has empty bounds until the layout runs. During construction the view itself has
    // no size yet, and is laid out again when it gets one.
    resized();
}

juce::Point<int> MenuView::getDivisionPanelPosition() const
{
    const auto panel = getPanelArea();
    return { keepInside (panel.getX() + divisionPanelOffset.x, DivisionMenu::panelWidth, getWidth()), panel.getY() + divisionPanelOffset.y };
}

//==============================================================================
void MenuView::visibilityChanged()
{
    // The desktop polls the pointer ten times a second while any global listener is set, so the
    // menu listens only while it is open: a closed menu has no press outside to hear.
    if (isVisible())
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        createTextFields();
    }
    else
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        tempoField.reset();
        versionField.reset();
    }
}

// A press in the division panel closes nothing, one elsewhere in the settings panel closes just
// the division menu, and one outside both closes that menu and calls onClickOutside.
void MenuView::mouseDown (const juce::MouseEvent& event)
{
    // One press can arrive twice, once for the component and once for the global listener. If the
    // first call hid the menu, the second ends here.
    if (! isVisible())
        return;

    // Read the event before the division menu goes: the press may be one of its own.
    const auto position = event.getEventRelativeTo (this).position;

    if (divisionMenu != nullptr)
    {
        // The division menu's panel area is in that menu's own coordinates, so the point is
        // converted first. This test precedes the settings panel's, because a press in the
        // division panel must not count as outside where the two do not overlap.
        const auto inDivisionMenu = divisionMenu->getLocalPoint (this, position).roundToInt();

        if (divisionMenu->getPanelArea().contains (inDivisionMenu))
            return;

        divisionMenu.reset();
    }

    // Kept as the last step: the owner's callback may hide the view, which destroys the text
    // fields.
    if (! getPanelArea().toFloat().contains (position) && onClickOutside)
        onClickOutside();
}

void MenuView::toggleDivisionMenu()
{
    if (divisionMenu != nullptr)
    {
        divisionMenu.reset();
        return;
    }

    auto* context = getPluginContext();

    if (context == nullptr)
        return;

    // A fresh menu is built for each opening. It gets the view's full bounds, so the panel
    // position worked out in view coordinates also holds inside it.
    divisionMenu = std::make_unique<DivisionMenu> (*context);
    divisionMenu->setBounds (getLocalBounds());
    divisionMenu->setPanelPosition (getDivisionPanelPosition());
    addAndMakeVisible (*divisionMenu);
}

void MenuView::applyTempo()
{
    if (auto* c = getPluginContext(); c != nullptr && tempoField != nullptr)
    {
        const auto text = tempoField->editor.getText();
        // An accepted tempo equals the same float conversion exactly, so its text is left as
        // typed. For "-5" the parsed 0 differs from -5, and the field is rewritten as "0.0".
        const auto bpm = parseTempo (text);

        // A tempo that had to be replaced is shown at once: an unchanged tempo brings no report.
        if (bpm != static_cast<double> (text.getFloatValue()))
            tempoField->editor.setText (juce::String (bpm, 1), juce::dontSendNotification);

        c->setBpm (bpm, false, nullptr);
    }

    // Runs without a context too, so Return gives up the keyboard focus in either case.
    juce::Component::unfocusAllComponents();
}

void MenuView::openChannelConfiguration()
{
    auto* context = getPluginContext();

    if (context == nullptr)
        return;

    // The popup is sized before the dialog takes it over through the move. If no dialog parent is
    // found, it is destroyed on return.
    auto popup = std::make_unique<ChannelConfigurationPopup> (context->getPluginChannelConfiguration());
    popup->setSize (ChannelConfigurationPopup::defaultWidth, ChannelConfigurationPopup::defaultHeight);

    if (auto* root = findDialogParent (*this))
    {
        CustomDialogWindow::Options options;
        options.anchor = root;
        options.parent = root;
        options.placement = 1;
        options.launch (std::move (popup));
    }

    // Written after the launch, so that whatever reacts to the closed state finds the dialog
    // already handed over.
    settingsMenuOpen = false;
}

void MenuView::openAboutLink()
{
    // An empty urlLauncher is tested first, since calling an empty std::function throws; it is
    // logged like a failed launch.
    if (! urlLauncher || ! urlLauncher (getAboutUrl()))
        KDSP_LOG_ERROR ("Failed to open URL in default browser.");
}

//==============================================================================
void MenuView::onBpmUpdated (double bpm, bool isHostBpm)
{
    // Stored even when there is no field, for createTextFields to pick up. An existing field has
    // its text replaced, including anything half typed: 120 shows as "120.0". A host tempo also
    // locks it.
    shownBpm = bpm;
    shownBpmIsHost = isHostBpm;

    if (tempoField != nullptr)
    {
        tempoField->editor.setText (juce::String (bpm, 1), juce::dontSendNotification);
        tempoField->editor.setReadOnly (isHostBpm);
        tempoField->editor.setEnabled (! isHostBpm);
    }
}

void MenuView::onGridSettingsUpdated (const flat::GridSettingsT& settings)
{
    divisionValue.label.setText (getSubdivisionText (settings), juce::dontSendNotification);
}

void MenuView::onHostSyncEnabledUpdated (bool enabled)
{
    // With a notification JUCE would run onClick, and the value just reported would go back to the
    // context as if the user had clicked.
    hostSyncCheckBox.button.setToggleState (enabled, juce::dontSendNotification);
}

void MenuView::onTooltipsEnabledUpdated (bool enabled)
{
    tooltipsCheckBox.button.setToggleState (enabled, juce::dontSendNotification);
}
