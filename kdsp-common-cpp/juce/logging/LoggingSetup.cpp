#include "LoggingSetup.h"

#include <spdlog/spdlog.h>

LoggingSetup::LoggingSetup() = default;

LoggingSetup::~LoggingSetup()
{
    spdlog::default_logger_raw()->flush();
}
