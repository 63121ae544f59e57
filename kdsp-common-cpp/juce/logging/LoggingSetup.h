#pragma once

/** The module's one logging setup: log folder, rotating file and sinks. */
class LoggingSetup
{
public:
    LoggingSetup();
    ~LoggingSetup();
};
