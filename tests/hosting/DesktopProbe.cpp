#include "DesktopProbe.h"

namespace hosting_testing
{
namespace
{
// An explicit instantiation may name a private member; the friend it defines hands the
// member's address out. Nothing here creates the desktop.
template <juce::Desktop** instance>
struct DesktopInstance
{
    friend juce::Desktop** getDesktopInstancePointer() { return instance; }
};

juce::Desktop** getDesktopInstancePointer();

template struct DesktopInstance<&juce::Desktop::instance>;
} // namespace

juce::Desktop* getDesktopWithoutCreating()
{
    return *getDesktopInstancePointer();
}
} // namespace hosting_testing
