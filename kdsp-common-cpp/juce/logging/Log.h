#pragma once

// Every log line carries its source file, line and function: log through these macros only.
#include <spdlog/spdlog.h>

#define KDSP_LOG_TRACE(...) SPDLOG_LOGGER_TRACE (spdlog::default_logger_raw(), __VA_ARGS__)
#define KDSP_LOG_DEBUG(...) SPDLOG_LOGGER_DEBUG (spdlog::default_logger_raw(), __VA_ARGS__)
#define KDSP_LOG_INFO(...) SPDLOG_LOGGER_INFO (spdlog::default_logger_raw(), __VA_ARGS__)
#define KDSP_LOG_WARN(...) SPDLOG_LOGGER_WARN (spdlog::default_logger_raw(), __VA_ARGS__)
#define KDSP_LOG_ERROR(...) SPDLOG_LOGGER_ERROR (spdlog::default_logger_raw(), __VA_ARGS__)
#define KDSP_LOG_CRITICAL(...) SPDLOG_LOGGER_CRITICAL (spdlog::default_logger_raw(), __VA_ARGS__)
