#include "ModuleClassInfo.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>
#include <dlfcn.h>

namespace
{
// The category string of a VST3 audio processor class.
constexpr const char* audioModuleClass = "Audio Module Class";

using GetFactoryFunction = Steinberg::IPluginFactory* (*) ();
} // namespace

namespace ormelt_host
{
std::optional<std::array<std::uint8_t, 16>> findAudioClassId (const std::string& moduleBinaryPath,
                                                              const std::string& className)
{
    // Only a module the host has already loaded (and initialised) is asked: loading it a second
    // time here would bypass its entry function.
    void* handle = dlopen (moduleBinaryPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);

    if (handle == nullptr)
        return {};

    std::optional<std::array<std::uint8_t, 16>> result;

    if (auto getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory")))
    {
        if (auto* factory = getFactory())
        {
            for (Steinberg::int32 i = 0; i < factory->countClasses() && ! result; ++i)
            {
                Steinberg::PClassInfo info;

                if (factory->getClassInfo (i, &info) != Steinberg::kResultOk)
                    continue;

                if (std::strncmp (info.category, audioModuleClass, sizeof (info.category)) == 0
                    && (className.empty() || std::strncmp (info.name, className.c_str(), sizeof (info.name)) == 0))
                {
                    std::array<std::uint8_t, 16> id {};
                    std::memcpy (id.data(), info.cid, id.size());
                    result = id;
                }
            }

            factory->release();
        }
    }

    dlclose (handle);
    return result;
}
} // namespace ormelt_host
