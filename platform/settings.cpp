/*
 * Holds one copy each of the settings and the report callbacks; references handed out see every
 * later replacement.
 */
#include "platform/settings.h"

namespace platform {

namespace {

Settings g_settings;
Reports g_reports;

}  // namespace

void Configure(const Settings& settings) { g_settings = settings; }
const Settings& CurrentSettings() { return g_settings; }

void SetReports(const Reports& reports) { g_reports = reports; }
const Reports& CurrentReports() { return g_reports; }

}  // namespace platform
