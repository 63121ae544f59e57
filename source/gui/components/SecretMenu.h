#pragma once

#include "CallOutBoxCallback.h"
#include "widgets/TextButton.h"

#include <juce/DiagnosticsFileList.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The hidden menu behind a long press on the header's logo: one button that saves the
    diagnostics zip. The menu closes as soon as the button is clicked; the save goes on in the
    editor's list of saves, which ends it when the editor closes.
*/
class SecretMenu : public juce::Component
{
public:
    /** Makes what the save needs: folders, texts and the dialogs that ask and tell the user. */
    using OptionsFactory = std::function<kdsp::DiagnosticsFile::Options()>;

    /** The product's own folders and texts, and the system's dialogs. */
    static kdsp::DiagnosticsFile::Options getDefaultOptions();

    /** Saves go into saves, which must outlive the menu. */
    explicit SecretMenu (kdsp::DiagnosticsFileList& saves, OptionsFactory makeOptions = &SecretMenu::getDefaultOptions);
    ~SecretMenu() override;

    void resized() override;

    /** Tests put their own folders and dialogs here. */
    void setOptionsFactory (OptionsFactory makeOptions);

    juce::Button& getGenerateButton() noexcept { return generateButton; }

    /**
        Shows a new menu pointing at anchor, in a call-out box inside anchor's nearest ancestor
        of type Root (the editor's root view), saving into saves; shows nothing without one.
        Returns the box or null.
    */
    template <typename Root>
    static ContextMenu* showInside (juce::Component& anchor,
                                    kdsp::DiagnosticsFileList& saves,
                                    OptionsFactory makeOptions = &SecretMenu::getDefaultOptions)
    {
        auto menu = std::make_unique<SecretMenu> (saves, std::move (makeOptions));
        menu->setSize (defaultWidth, defaultHeight);
        return CallOutBoxCallback::launchInside<Root> (std::move (menu), anchor);
    }

    /**
        Shows a new menu pointing at anchor (the header's logo), in a call-out box inside the
        editor's root view, saving into the root view's list; shows nothing when anchor is not
        inside one. Returns the box or null.
    */
    static ContextMenu* show (juce::Component& anchor, OptionsFactory makeOptions = &SecretMenu::getDefaultOptions);

    static constexpr int defaultWidth = 160;
    static constexpr int defaultHeight = 39;

private:
    void saveDiagnosticsFile() const;
    void dismissCallOutBox();

    TextButton generateButton { "Generate diagnostics" };
    kdsp::DiagnosticsFileList& diagnosticsFiles;
    OptionsFactory optionsFactory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SecretMenu)
};
