#pragma once

#include "RequestedSizeProvider.h"

#include <dsp/meter/LevelMeterSharedTimer.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <juce/DiagnosticsFileList.h>
#include <juce/gui/ComponentStack.h>
#include <model/PluginContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Fills the editor: the look-and-feel, the tooltip window and a stack of full-size views with
    the main view at the bottom; the display's refresh paces the meters. Size questions go to the
    view on top of the stack. It also holds the diagnostics saves started from the editor, which
    end with it.
*/
class RootView : public juce::Component
    , public RequestedSizeProvider
    , public PluginContext::Subscriber
{
public:
    explicit RootView (PluginContext& context);
    ~RootView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::optional<int> getRequestedHeight() const override;
    std::optional<int> getRequestedWidth() const override;
    std::optional<int> getMinimumHeight() const override;
    std::optional<int> getMaximumHeight() const override;
    std::optional<int> getMaximumWidth() const override;

    void onTooltipsEnabledUpdated (bool enabled) override;

    kdsp::ComponentStack& getComponentStack() noexcept { return componentStack; }
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
    kdsp::DiagnosticsFileList& getDiagnosticsFiles() noexcept { return diagnosticsFiles; }

    static constexpr int tooltipDelayMilliseconds = 700;

private:
    const RequestedSizeProvider* getTopView() const;

    PluginContext& context;
    DefaultLookAndFeelScope lookAndFeelScope;
    kdsp::ComponentStack componentStack;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    // The meters drain on the display's refresh while the editor shows: the points they light
    // repaint in the same refresh instead of waking the message thread once more.
    LevelMeter::SharedTimer::Pacer meterPacer;
    juce::VBlankAttachment meterRefresh { this, [this] { meterPacer.pace(); } };

    // Made here, on the message thread: a host thread only copies it.
    const SafePointer<RootView> self { this };

    // Last, so that it goes first: a save's result box is drawn with the look-and-feel above,
    // and a write in progress stops before the views go.
    kdsp::DiagnosticsFileList diagnosticsFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RootView)
};
