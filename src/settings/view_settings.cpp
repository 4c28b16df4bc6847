/*
 * The one global settings record; static storage starts every field at zero.
 */
#include "settings/view_settings.h"

ViewSettings view_settings;
