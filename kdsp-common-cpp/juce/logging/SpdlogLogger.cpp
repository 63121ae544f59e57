#include "SpdlogLogger.h"

#include "Log.h"

namespace kdsp
{
SpdlogLogger::~SpdlogLogger() = default;

void SpdlogLogger::logMessage (const juce::String& message)
{
    // JUCE's messages are plain text: never let their braces be read as format fields.
    KDSP_LOG_ERROR ("{}", message.toStdString());
}
} // namespace kdsp
