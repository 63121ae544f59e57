#include "LoggingSetup.h"

LoggingSetup::LoggingSetup() = default;

// spdlog's registry is a static of this module that may be created after this object, and so
// destroyed before it: the destructor must not reach into spdlog.
LoggingSetup::~LoggingSetup() = default;
