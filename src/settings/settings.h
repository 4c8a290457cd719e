// The settings store: config.ini, its six settings and the scrambled form of
// the server address and the password. Free of any window toolkit.
#pragma once

#include "ini/ini_file.h"
#include "platform/errors.h"
#include "settings/build_settings.h"
#include "settings/location.h"
#include "settings/scrambler.h"
#include "settings/settings_file.h"
#include "settings/trim.h"
#include "settings/value_rules.h"
