/*
 * Keeps three channel layouts under one mutex: the host's, the preferred one and the running one
 * derived from both. The two setters follow the same path: adjust and check the request, store it,
 * derive the running layout, release the lock, then tell the subscribers and, for a preference,
 * the callback. In a preference, a disabled set of size 0 stands for Auto and follows the host.
 * The running channel counts are also published as one packed value that is read without the
 * mutex. Saved state holds the preference alone, and loading it goes through the normal setter.
 */
#include "PluginChannelConfiguration.h"

#include <juce/logging/Log.h>

namespace
{
using Set = juce::AudioChannelSet;

bool contains (const juce::Array<Set>& sets, const Set& set)
{
    return sets.contains (set);
}

std::string describe (const Set& set)
{
    return set.getDescription().toStdString();
}

// JUCE sizes a set by its highest discrete channel number, so a number in a damaged state
// would allocate without bound.
constexpr int maxDiscreteChannelNumber = 128;
// Keeps a long damaged text from filling the log.
constexpr int maxLoggedStateLength = 64;
} // namespace

const juce::Array<juce::AudioChannelSet>& PluginChannelConfiguration::getSupportedInputChannelSets()
{
    static const juce::Array<Set> sets { Set::mono(), Set::stereo() };
    return sets;
}

const juce::Array<juce::AudioChannelSet>& PluginChannelConfiguration::getSupportedOutputChannelSets()
{
    static const juce::Array<Set> sets { Set::mono(), Set::stereo(), Set::create5point1(), Set::create7point1point2(), Set::create7point1point4() };
    return sets;
}

PluginChannelConfiguration::LayoutCheck PluginChannelConfiguration::checkLayout (const kdsp::ChannelConfiguration& c, LayoutSource source)
{
    if (c.output.size() < c.input.size())
        return LayoutCheck::downmix;

    const auto allowsAuto = source == LayoutSource::configuration;
    const auto passesThrough = c.input == c.output && (allowsAuto ? c.input.size() > 2 : ! c.input.isDisabled());

    if (passesThrough)
        return LayoutCheck::supported;

    // Only a configuration may hold Auto; for the other source a disabled set has to be in the
    // list like any other.
    if (! (allowsAuto && c.input.isDisabled()) && ! contains (getSupportedInputChannelSets(), c.input))
        return LayoutCheck::unsupportedInput;

    if (! (allowsAuto && c.output.isDisabled()) && ! contains (getSupportedOutputChannelSets(), c.output))
        return LayoutCheck::unsupportedOutput;

    return LayoutCheck::supported;
}

// Replaces a layout of unnamed channels by the named one with the same channel count, so 6
// discrete channels become 5.1. The set is changed only when this returns true; a count without a
// match, such as 4, stays discrete.
bool PluginChannelConfiguration::upgradeDiscreteChannelSet (juce::AudioChannelSet& set)
{
    if (! set.isDiscreteLayout())
        return false;

    switch (set.size())
    {
        case 1: set = Set::mono(); return true;
        case 2: set = Set::stereo(); return true;
        case 6: set = Set::create5point1(); return true;
        case 10: set = Set::create7point1point2(); return true;
        case 12: set = Set::create7point1point4(); return true;
        default: return false;
    }
}

// Returns true only when the host layout changed; a refused layout and a repeated one both give
// false and leave everything as it was.
bool PluginChannelConfiguration::setPluginChannelConfiguration (kdsp::ChannelConfiguration configuration)
{
    std::unique_lock lock (mutex);

    KDSP_LOG_INFO ("Plugin channel configuration attempting to be set to: {} -> {}", describe (configuration.input), describe (configuration.output));

    // Has to come before the check, whose lists hold named sets only: 2 discrete channels to 2
    // would be refused, stereo to stereo is accepted.
    const auto inputUpgraded = upgradeDiscreteChannelSet (configuration.input);
    const auto outputUpgraded = upgradeDiscreteChannelSet (configuration.output);

    if (inputUpgraded || outputUpgraded)
        KDSP_LOG_INFO ("Upgraded plugin channel configuration to: {} -> {}", describe (configuration.input), describe (configuration.output));

    switch (checkLayout (configuration, LayoutSource::configuration))
    {
        case LayoutCheck::supported:
            break;
        case LayoutCheck::downmix:
            KDSP_LOG_WARN ("Downmixing is not supported");
            return false;
        case LayoutCheck::unsupportedInput:
            KDSP_LOG_WARN ("Input channel set not supported: {}", describe (configuration.input));
            return false;
        case LayoutCheck::unsupportedOutput:
            KDSP_LOG_WARN ("Output channel set not supported: {}", describe (configuration.output));
            return false;
    }

    if (configuration == pluginConfiguration)
        return false;

    pluginConfiguration = configuration;
    const auto running = deriveRunningConfiguration();
    // On the message thread subscribers are called in place and read the layouts back through
    // getters that take this mutex, so it must be free by now.
    lock.unlock();

    // The preference itself is unchanged, but the available sets and the "Auto (2 ch)" names
    // depend on the host layout.
    notifyPreferred();
    KDSP_LOG_INFO ("Plugin channel configuration set to: {} -> {}", describe (configuration.input), describe (configuration.output));
    announceRunningConfiguration (running, false);
    return true;
}

bool PluginChannelConfiguration::setPreferredChannelConfiguration (kdsp::ChannelConfiguration configuration)
{
    std::unique_lock lock (mutex);

    // Auto counts as 0 channels, so a stereo input with an Auto output becomes stereo to stereo
    // here. Without this step checkLayout would refuse it as a downmix.
    if (configuration.output.size() < configuration.input.size())
        configuration.output = configuration.input;

    if (! isSupportedLayout (configuration, LayoutSource::configuration))
        return false;

    // An Auto input runs at the host's width, so the output must not be narrower than that: with a
    // stereo host input, Auto to mono is stored as Auto to stereo.
    if (configuration.input.isDisabled()
        && ! configuration.output.isDisabled()
        && configuration.output.size() < pluginConfiguration.input.size())
        configuration.output = pluginConfiguration.input;

    // Compared after the adjustments, so a request that ends up as the stored preference counts as
    // unchanged.
    if (configuration == preferredConfiguration)
        return false;

    preferredConfiguration = configuration;
    const auto running = deriveRunningConfiguration();
    // Besides the subscribers, getChannelSetName in the log line below takes the mutex.
    lock.unlock();

    notifyPreferred();
    KDSP_LOG_INFO ("Preferred channel configuration set to: {} -> {}",
                   getChannelSetName (configuration.input, true).toStdString(),
                   getChannelSetName (configuration.output, false).toStdString());
    announceRunningConfiguration (running, true);
    return true;
}

// The other side can change along with the chosen one: from mono to mono, choosing a stereo input
// also makes the output stereo. Choosing a mono output under a stereo input is widened back to
// stereo.
bool PluginChannelConfiguration::setPreferredChannelSet (const juce::AudioChannelSet& set, bool isInput)
{
    auto configuration = getPreferredChannelConfiguration();
    (isInput ? configuration.input : configuration.output) = set;
    return setPreferredChannelConfiguration (configuration);
}

// The caller must hold the mutex. Stores the new running layout and returns it, or returns nothing
// if it stayed the same. Each preferred side counts only while it fits into the host's: with a
// preference of mono to stereo, a stereo to 5.1 host runs mono to stereo, and a mono to mono host
// runs mono to mono. The preference is kept, so it applies again once the host widens.
std::optional<kdsp::ChannelConfiguration> PluginChannelConfiguration::deriveRunningConfiguration()
{
    auto running = pluginConfiguration;

    if (! preferredConfiguration.input.isDisabled() && preferredConfiguration.input.size() <= pluginConfiguration.input.size())
        running.input = preferredConfiguration.input;

    // An Auto output follows the host: only an explicit preference replaces it.
    if (! preferredConfiguration.output.isDisabled() && preferredConfiguration.output.size() <= pluginConfiguration.output.size())
        running.output = preferredConfiguration.output;

    // A preference made against a narrower host input (or before the host's first prepare) can
    // leave the output narrower than the input, and such a block is cleared whole, dry signal
    // included. Widen the output to the input, as a preference made against this host would.
    if (running.output.size() < running.input.size())
        running.output = running.input;

    if (running == runningConfiguration)
        return std::nullopt;

    runningConfiguration = running;
    // Both counts go into one value, input in the upper half, so a reader cannot combine an old
    // input with a new output. Stereo to 5.1 is (2 << 32) | 6.
    runningChannelCounts = (static_cast<std::uint64_t> (static_cast<std::uint32_t> (running.input.size())) << 32)
        | static_cast<std::uint32_t> (running.output.size());
    return running;
}

void PluginChannelConfiguration::announceRunningConfiguration (const std::optional<kdsp::ChannelConfiguration>& running, bool callCallback)
{
    if (! running.has_value())
        return;

    // Called without holding the lock: the callback takes the processor's lock, which the
    // host's prepare holds while it sets the host configuration.
    if (callCallback)
    {
        std::function<void()> callback;
        {
            // Copied under the lock and called after its release, so the callback may read the
            // layouts through the getters.
            std::unique_lock lock (mutex);
            callback = runningConfigurationCallback;
        }

        if (callback)
            callback();
    }

    const auto& configuration = *running;
    notifyRunning();
    KDSP_LOG_INFO ("Running channel configuration set to: {} -> {}", describe (configuration.input), describe (configuration.output));
}

void PluginChannelConfiguration::notify (std::function<void (Subscriber&)> fn)
{
    // Subscribers (editor views) live on the message thread; the host may change the layout on
    // its own thread, so those notifications take the message thread's road.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // On the message thread the subscribers have heard of the change before the setter returns.
    if (mm != nullptr && mm->isThisTheMessageThread())
        subscribers.call (fn);
    else
        subscribers.callAsync (std::move (fn));
}

void PluginChannelConfiguration::notifyPreferred()
{
    // The layout is read when the notification is delivered, not when it is posted, so a delayed
    // one brings the latest state.
    notify ([this] (Subscriber& s) { s.onPreferredChannelConfigurationUpdated (getPreferredChannelConfiguration()); });
}

void PluginChannelConfiguration::notifyRunning()
{
    notify ([this] (Subscriber& s) { s.onRunningChannelConfigurationUpdated (getRunningChannelConfiguration()); });
}

// Takes no mutex, so it never waits for a setter; both counts come from the same load.
PluginChannelConfiguration::ChannelCounts PluginChannelConfiguration::getRunningChannelCounts() const noexcept
{
    const auto packed = runningChannelCounts.load();
    return { static_cast<int> (packed >> 32), static_cast<int> (packed & 0xffffffffu) };
}

kdsp::ChannelConfiguration PluginChannelConfiguration::getPluginChannelConfiguration() const
{
    std::unique_lock lock (mutex);
    return pluginConfiguration;
}

kdsp::ChannelConfiguration PluginChannelConfiguration::getPreferredChannelConfiguration() const
{
    std::unique_lock lock (mutex);
    return preferredConfiguration;
}

kdsp::ChannelConfiguration PluginChannelConfiguration::getRunningChannelConfiguration() const
{
    std::unique_lock lock (mutex);
    return runningConfiguration;
}

// A mono host input leaves only mono, and a disabled one leaves nothing to choose.
juce::Array<juce::AudioChannelSet> PluginChannelConfiguration::getAvailableInputChannelSets() const
{
    const auto plugin = getPluginChannelConfiguration();
    juce::Array<Set> result;

    for (const auto& set : getSupportedInputChannelSets())
        if (set.size() <= plugin.input.size())
            result.add (set);

    return result;
}

// Offers the outputs that setPreferredChannelConfiguration would keep without widening them. For a
// stereo to 7.1.4 host with an Auto input, mono is left out; with a preferred mono input it is
// offered.
juce::Array<juce::AudioChannelSet> PluginChannelConfiguration::getAvailableOutputChannelSets() const
{
    const auto plugin = getPluginChannelConfiguration();
    const auto preferred = getPreferredChannelConfiguration();
    juce::Array<Set> result;

    for (const auto& set : getSupportedOutputChannelSets())
    {
        if (set.size() > plugin.output.size() || set.size() < preferred.input.size())
            continue;

        if (preferred.input.isDisabled() && ! plugin.input.isDisabled() && set.size() < plugin.input.size())
            continue;

        result.add (set);
    }

    return result;
}

// A set without channels is shown as Auto with the host's current width on that side, for example
// "Auto (2 ch)". Takes the mutex, so it must not be called while holding it.
juce::String PluginChannelConfiguration::getChannelSetName (const juce::AudioChannelSet& set, bool isInput) const
{
    if (set.size() > 0)
        return set.getDescription();

    const auto plugin = getPluginChannelConfiguration();
    return "Auto (" + juce::String ((isInput ? plugin.input : plugin.output).size()) + " ch)";
}

// An announcement that has already made its copy still calls the previous callback.
void PluginChannelConfiguration::setRunningConfigurationCallback (std::function<void()> callback)
{
    std::unique_lock lock (mutex);
    runningConfigurationCallback = std::move (callback);
}

std::unique_ptr<flat::ChannelConfigurationT> PluginChannelConfiguration::toState() const
{
    const auto preferred = getPreferredChannelConfiguration();
    auto state = std::make_unique<flat::ChannelConfigurationT>();
    // Auto has no channels and so gives an empty text, which parseSpeakerArrangement turns back
    // into Auto.
    state->input = preferred.input.getSpeakerArrangementAsString().toStdString();
    state->output = preferred.output.getSpeakerArrangementAsString().toStdString();
    return state;
}

// Returns nothing if even one token is unreadable, so a damaged text is not loaded with some of
// its channels left out.
std::optional<juce::AudioChannelSet> PluginChannelConfiguration::parseSpeakerArrangement (const juce::String& text)
{
    const auto tokens = juce::StringArray::fromTokens (text, true);

    for (const auto& token : tokens)
    {
        // JUCE reads any token that starts with a digit as a discrete channel number, so those
        // are checked here before it sees them ("2x" or "0" would otherwise slip through).
        if (juce::CharacterFunctions::isDigit (token[0]))
        {
            // The length limit keeps the number well within an int: "128" passes, while "129" and
            // "0005" are refused.
            const auto isSmallNumber = token.containsOnly ("0123456789") && token.length() <= 3;

            if (! isSmallNumber || token.getIntValue() < 1 || token.getIntValue() > maxDiscreteChannelNumber)
                return std::nullopt;

            continue;
        }

        if (Set::getChannelTypeFromAbbreviation (token) == Set::unknown)
            return std::nullopt;
    }

    return Set::fromAbbreviatedString (text);
}

// Each side falls back to Auto on its own, so a damaged output does not discard a readable input.
void PluginChannelConfiguration::fromState (const flat::ChannelConfigurationT& state)
{
    const auto read = [] (const std::string& text, const char* side) {
        const auto parsed = parseSpeakerArrangement (juce::String::fromUTF8 (text.c_str()));

        if (! parsed.has_value())
        {
            KDSP_LOG_WARN ("Unknown speaker arrangement \"{}\" for the preferred {}, using Auto",
                           text.substr (0, maxLoggedStateLength),
                           side);
            return Set::disabled();
        }

        return *parsed;
    };

    // The setter's rules apply here as well: a stereo input with an unreadable output ends as
    // stereo to stereo, and a pair it refuses leaves the current preference in place.
    setPreferredChannelConfiguration ({ read (state.input, "input"), read (state.output, "output") });
}

//==============================================================================
void PluginChannelConfiguration::Subscriber::subscribe (PluginChannelConfiguration& newConfiguration)
{
    // The list is only ever touched on the message thread (see notify).
    JUCE_ASSERT_MESSAGE_THREAD

    subscription.unsubscribe();
    // Added to the list before the layouts are read below, so a change made in between is still
    // notified, at worst a second time.
    subscription = newConfiguration.subscribers.add (this);
    configuration = &newConfiguration;

    // Brings a new subscriber up to date at once instead of leaving it without a layout until the
    // next change.
    onPreferredChannelConfigurationUpdated (newConfiguration.getPreferredChannelConfiguration());
    onRunningChannelConfigurationUpdated (newConfiguration.getRunningChannelConfiguration());
}
