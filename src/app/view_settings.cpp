/*
 * Holds the single definitions of the settings and input records that the header declares.
 */
#include "app/view_settings.h"

ViewSettings view_settings;
InputState input_state;
